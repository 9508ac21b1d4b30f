/*
 * Finds the desktop picture for a screen by asking a list of sources, one per desktop family, in
 * an order set by the running desktop. sourcesFor() builds that list once, at construction, and
 * describe() turns a QScreen into the name, pixel size and index that the sources are asked with.
 */
#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/GSettingsDesktopPicture.h"
#include "platform/linux/KdeDesktopPicture.h"
#include "platform/linux/XfceDesktopPicture.h"

#include <QGuiApplication>
#include <QScreen>

namespace brelwick {

LinuxWorkspace::LinuxWorkspace()
    : LinuxWorkspace(sourcesFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {}

LinuxWorkspace::LinuxWorkspace(std::vector<std::unique_ptr<DesktopPictureSource>> sources)
    : sources_(std::move(sources)) {}

LinuxWorkspace::~LinuxWorkspace() = default;

std::optional<QString> LinuxWorkspace::desktopPicture(const QScreen* screen) const {
    // With no application object there is no primary screen to ask for; describe() then gets null
    // and returns a default ScreenRef.
    if (!screen && qGuiApp)
        screen = QGuiApplication::primaryScreen();
    return desktopPicture(describe(screen));
}

std::optional<QString> LinuxWorkspace::desktopPicture(const ScreenRef& screen) const {
    for (const auto& source : sources_) {
        // Returns even when the source has no picture, so a later source cannot answer with the
        // setting of a desktop that is not running.
        if (source->isAvailable())
            return source->picture(screen);
    }
    return std::nullopt;
}

std::vector<std::unique_ptr<DesktopPictureSource>>
LinuxWorkspace::sourcesFor(const QString& desktop) {
    // GNOME's schemas are often installed under other desktops too (many programs pull
    // them in), so the running desktop's own record goes first.
    const QStringList names = desktop.toUpper().split(u':', Qt::SkipEmptyParts);
    std::vector<std::unique_ptr<DesktopPictureSource>> sources;
    // The variable is a colon-separated list: "ubuntu:GNOME" becomes UBUNTU and GNOME, matches
    // neither name tested here and takes the last branch. An empty value ends there too.
    if (names.contains(QLatin1String("KDE"))) {
        sources.push_back(std::make_unique<KdeDesktopPicture>());
        sources.push_back(std::make_unique<GSettingsDesktopPicture>(desktop));
        sources.push_back(std::make_unique<XfceDesktopPicture>());
    } else if (names.contains(QLatin1String("XFCE"))) {
        sources.push_back(std::make_unique<XfceDesktopPicture>());
        sources.push_back(std::make_unique<GSettingsDesktopPicture>(desktop));
        sources.push_back(std::make_unique<KdeDesktopPicture>());
    } else {
        sources.push_back(std::make_unique<GSettingsDesktopPicture>(desktop));
        sources.push_back(std::make_unique<XfceDesktopPicture>());
        sources.push_back(std::make_unique<KdeDesktopPicture>());
    }
    return sources;
}

ScreenRef LinuxWorkspace::describe(const QScreen* screen) {
    if (!screen)
        return {};
    ScreenRef ref;
    ref.name = screen->name();
    // Qt's geometry is in device-independent pixels: 1280x720 at a ratio of 1.5 gives 1920x1080.
    ref.pixelSize = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (screen != primary) {
        // Counts the non-primary screens ahead of this one, starting from 1. With screens A, P, B
        // and P primary, A gets 1 and B gets 2.
        int index = 1;
        for (const QScreen* s : QGuiApplication::screens()) {
            if (s == screen)
                break;
            if (s != primary)
                ++index;
        }
        ref.index = index;
    }
    return ref;
}

} // namespace brelwick
