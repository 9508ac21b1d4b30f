#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QScreen;
class QTemporaryFile;
class QWidget;

namespace brelwick::LockPreview {

/// The screen a preview is drawn for where no display server runs.
inline constexpr QSize kHeadlessSize{1440, 900};
inline constexpr int kHeadlessScale = 2;

/// Whether the preview must draw for the virtual screen: no display server to ask (neither
/// DISPLAY nor WAYLAND_DISPLAY), or Qt's offscreen platform asked for without a screen.
bool headless();
/// Points Qt at its offscreen platform with one kHeadlessSize screen at kHeadlessScale.
/// The file holds that screen's description and must live until the application exists;
/// nothing when it could not be written.
std::unique_ptr<QTemporaryFile> useHeadlessScreen();

/// The primary screen, else the first; null without screens.
QScreen* mainScreen();
/// view laid out over screen's whole size and drawn into an image of that size times the
/// screen's device pixel ratio, with that ratio set; view is never shown. Null when the
/// image cannot be had.
QImage render(QWidget* view, const QScreen* screen);
/// Writes image as PNG to path, replacing a file there; the reason when that failed.
std::optional<QString> writePng(const QImage& image, const QString& path);

} // namespace brelwick::LockPreview
