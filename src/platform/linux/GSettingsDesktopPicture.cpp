// GIO first: its headers use the word that Qt's keywords would turn into a macro.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include "platform/linux/GSettingsDesktopPicture.h"

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

namespace brelwick {

namespace {

const char* const kGnome = "org.gnome.desktop.background";
const char* const kCinnamon = "org.cinnamon.desktop.background";
const char* const kMate = "org.mate.background";

// Calls Free on the pointer at the end of the scope, so the early returns in read() need no
// cleanup; null is skipped. Do not copy one: both copies would release the same pointer.
template <typename T, void (*Free)(T*)> struct Owned {
    T* p = nullptr;
    ~Owned() {
        if (p)
            Free(p);
    }
};

void unrefSource(GSettingsSchemaSource* s) {
    g_settings_schema_source_unref(s);
}
void unrefSchema(GSettingsSchema* s) {
    g_settings_schema_unref(s);
}
void unrefKey(GSettingsSchemaKey* k) {
    g_settings_schema_key_unref(k);
}
// g_object_unref takes a gpointer; this gives it the GObject* signature that Owned's template
// parameter demands.
void unrefObject(GObject* o) {
    g_object_unref(o);
}

std::optional<QString> localPath(const QString& value) {
    if (value.isEmpty())
        return std::nullopt;
    if (value.startsWith(u'/'))
        return value;
    const QUrl url(value);
    if (!url.isLocalFile())
        return std::nullopt;
    return url.toLocalFile();
}

} // namespace

// The desktop name may be a colon-separated list in any case, such as "ubuntu:GNOME". It only sets
// which schema is tried first; the other two stay as fallbacks, and an unknown desktop gets the
// GNOME order.
GSettingsDesktopPicture::GSettingsDesktopPicture(QString desktop, QString schemaDir,
                                                 QString keyfile)
    : schemaDir_(std::move(schemaDir)), keyfile_(std::move(keyfile)) {
    const QStringList names = desktop.toUpper().split(u':', Qt::SkipEmptyParts);
    if (names.contains(QLatin1String("X-CINNAMON")) || names.contains(QLatin1String("CINNAMON")))
        order_ = {QLatin1String(kCinnamon), QLatin1String(kGnome), QLatin1String(kMate)};
    else if (names.contains(QLatin1String("MATE")))
        order_ = {QLatin1String(kMate), QLatin1String(kGnome), QLatin1String(kCinnamon)};
    else
        order_ = {QLatin1String(kGnome), QLatin1String(kCinnamon), QLatin1String(kMate)};
}

// Checks schema, key and type before touching the settings, because GSettings treats a missing
// schema or key as a programming error and aborts. nullopt means there is no such string key; a
// key holding an empty string still gives a value.
std::optional<QString> GSettingsDesktopPicture::read(const QString& schemaId,
                                                     const QString& key) const {
    Owned<GSettingsSchemaSource, unrefSource> own;
    GSettingsSchemaSource* source = nullptr;
    if (schemaDir_.isEmpty()) {
        source = g_settings_schema_source_get_default(); // not ours; null without schemas
    } else {
        // With a null parent, the lookup sees this directory alone and not the system's schemas.
        own.p = g_settings_schema_source_new_from_directory(
            QFile::encodeName(schemaDir_).constData(), nullptr, FALSE, nullptr);
        source = own.p;
    }
    if (!source)
        return std::nullopt;
    Owned<GSettingsSchema, unrefSchema> schema{
        g_settings_schema_source_lookup(source, schemaId.toUtf8().constData(), TRUE)};
    const QByteArray name = key.toUtf8();
    if (!schema.p || !g_settings_schema_has_key(schema.p, name.constData()))
        return std::nullopt;
    Owned<GSettingsSchemaKey, unrefKey> schemaKey{
        g_settings_schema_get_key(schema.p, name.constData())};
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey.p),
                              G_VARIANT_TYPE_STRING))
        return std::nullopt;
    Owned<GObject, unrefObject> backend;
    if (!keyfile_.isEmpty())
        backend.p = G_OBJECT(
            g_keyfile_settings_backend_new(QFile::encodeName(keyfile_).constData(), "/", nullptr));
    // A null backend selects GSettings' default one, and a null path uses the path fixed in the
    // schema.
    Owned<GObject, unrefObject> settings{G_OBJECT(g_settings_new_full(
        schema.p, backend.p ? G_SETTINGS_BACKEND(backend.p) : nullptr, nullptr))};
    // The string is newly allocated for the caller; fromUtf8 copies it, so it can be freed at
    // once.
    gchar* value = g_settings_get_string(G_SETTINGS(settings.p), name.constData());
    QString result = QString::fromUtf8(value);
    g_free(value);
    return result;
}

// The presence of the key decides, not its content: an empty picture value still counts as
// available.
bool GSettingsDesktopPicture::isAvailable() const {
    for (const QString& schema : order_) {
        if (read(schema, schema == QLatin1String(kMate) ? QStringLiteral("picture-filename")
                                                        : QStringLiteral("picture-uri")))
            return true;
    }
    return false;
}

// A missing key is nullopt, which compares unequal to the string, so it reads as not dark.
bool GSettingsDesktopPicture::prefersDark() const {
    return read(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme")) ==
           QStringLiteral("prefer-dark");
}

// The first schema that has the picture key settles the answer: "none", an empty value or a remote
// URL ends the search instead of moving on to the next schema. The screen is ignored, so all
// screens get the same picture.
std::optional<QString> GSettingsDesktopPicture::picture(const ScreenRef&) const {
    for (const QString& schema : order_) {
        const bool mate = schema == QLatin1String(kMate);
        std::optional<QString> value =
            read(schema, mate ? QStringLiteral("picture-filename") : QStringLiteral("picture-uri"));
        if (!value)
            continue;
        if (read(schema, QStringLiteral("picture-options")) == QStringLiteral("none"))
            return std::nullopt;
        if (schema == QLatin1String(kGnome) && prefersDark()) {
            // An unset or empty dark picture leaves the light one in place.
            const std::optional<QString> dark = read(schema, QStringLiteral("picture-uri-dark"));
            if (dark && !dark->isEmpty())
                value = dark;
        }
        std::optional<QString> path = localPath(*value);
        if (path && path->endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            return slideshowPicture(*path);
        return path;
    }
    return std::nullopt;
}

// Returns the picture of the first file element that names one, taking the size with the largest
// area: of 1920x1080 (2,073,600) and 3840x2160 (8,294,400) the second wins. On equal areas the
// earlier one stays.
std::optional<QString> GSettingsDesktopPicture::slideshowPicture(const QString& xmlFile) {
    QFile file(xmlFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // <background><static><file>path</file> or <file><size width=.. height=..>path</size>.
    QXmlStreamReader xml(&file);
    bool inFile = false;
    QString best;
    // Below any real area, so a size without usable attributes, which counts as 0, can still be
    // chosen.
    qint64 bestArea = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("file")) {
            inFile = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("file")) {
            // Returning here leaves later slides unread. An element without a path lets the search
            // go on to the next.
            if (!best.isEmpty())
                return best;
            inFile = false;
        } else if (inFile && xml.isStartElement() && xml.name() == QLatin1String("size")) {
            // The attributes must be read before readElementText, which moves the reader on to the
            // closing tag.
            const qint64 area = xml.attributes().value(QLatin1String("width")).toLongLong() *
                                xml.attributes().value(QLatin1String("height")).toLongLong();
            const QString path = xml.readElementText().trimmed();
            if (area > bestArea && !path.isEmpty()) {
                bestArea = area;
                best = path;
            }
        } else if (inFile && xml.isCharacters() && !xml.isWhitespace() && bestArea < 0) {
            // Text directly inside the element counts only until a size has been accepted.
            best = xml.text().toString().trimmed();
        }
    }
    return std::nullopt;
}

} // namespace brelwick
