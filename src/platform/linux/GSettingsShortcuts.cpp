// GIO first: its headers use the word that Qt's keywords would turn into a macro.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include "platform/linux/LinuxDesktopShortcuts.h"

#include <QFile>
#include <QStringList>

namespace brelwick {

namespace {

using A = DesktopAction;

struct KeyRule {
    const char* prefix; // a key name, or the start of one when it ends in '-'
    DesktopAction action;
};

// Each key of GNOME's three binding schemas that a user knows by what it does.
constexpr KeyRule kWindowManager[] = {
    {"switch-applications", A::SwitchApps},
    {"switch-windows", A::SwitchWindows},
    {"cycle-windows", A::SwitchWindows},
    {"switch-group", A::SwitchWindows},
    {"cycle-group", A::SwitchWindows},
    {"panel-run-dialog", A::RunDialog},
    {"panel-main-menu", A::AppMenu},
    {"switch-to-workspace-", A::Workspace},
    {"move-to-workspace-", A::MoveToWorkspace},
    {"close", A::CloseWindow},
    {"minimize", A::Minimize},
    {"maximize", A::Maximize},
    {"toggle-maximized", A::Maximize},
    {"toggle-fullscreen", A::Fullscreen},
    {"show-desktop", A::ShowDesktop},
    {"activate-window-menu", A::WindowMenu},
    {"switch-input-source", A::InputSource},
};
constexpr KeyRule kMediaKeys[] = {
    {"screensaver", A::Lock},           {"logout", A::Logout},
    {"terminal", A::Terminal},          {"home", A::FileManager},
    {"screenshot", A::Screenshot},      {"window-screenshot", A::Screenshot},
    {"area-screenshot", A::Screenshot}, {"screencast", A::ScreenRecording},
};
constexpr KeyRule kShell[] = {
    {"toggle-overview", A::Overview},
    {"toggle-application-view", A::AppMenu},
    {"toggle-message-tray", A::Notifications},
    {"focus-active-notification", A::Notifications},
    {"switch-to-application-", A::Launcher},
    {"screenshot", A::Screenshot},
    {"screenshot-window", A::Screenshot},
    {"show-screenshot-ui", A::Screenshot},
    {"show-screen-recording-ui", A::ScreenRecording},
};

struct SchemaRules {
    const char* id;
    const KeyRule* begin;
    const KeyRule* end;
};

const SchemaRules kSchemas[] = {
    {"org.gnome.desktop.wm.keybindings", std::begin(kWindowManager), std::end(kWindowManager)},
    {"org.gnome.settings-daemon.plugins.media-keys", std::begin(kMediaKeys), std::end(kMediaKeys)},
    {"org.gnome.shell.keybindings", std::begin(kShell), std::end(kShell)},
};

/// The action of a key; "-backward" and "-static" variants count as their key.
std::optional<DesktopAction> actionOf(const SchemaRules& schema, QString key) {
    for (const char* suffix : {"-backward", "-static"})
        if (key.endsWith(QLatin1String(suffix)))
            key.chop(qsizetype(qstrlen(suffix)));
    for (const KeyRule* rule = schema.begin; rule != schema.end; ++rule) {
        const QLatin1String prefix(rule->prefix);
        if (prefix.endsWith(u'-') ? key.startsWith(prefix) : key == prefix)
            return rule->action;
    }
    return std::nullopt;
}

/// A binding key's accelerators: GNOME keeps most as a list, older media keys as one text.
QStringList accelerators(GSettings* settings, GSettingsSchemaKey* key, const char* name) {
    QStringList result;
    const GVariantType* type = g_settings_schema_key_get_value_type(key);
    if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING_ARRAY)) {
        gchar** values = g_settings_get_strv(settings, name);
        for (gchar** v = values; v && *v; ++v)
            result << QString::fromUtf8(*v);
        g_strfreev(values);
    } else if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING)) {
        gchar* value = g_settings_get_string(settings, name);
        result << QString::fromUtf8(value);
        g_free(value);
    }
    return result;
}

} // namespace

std::optional<QList<DesktopShortcut>> LinuxDesktopShortcuts::readGSettings(const QString& schemaDir,
                                                                           const QString& keyfile) {
    // Looked up before use: GSettings aborts the process on a schema it does not know.
    g_autoptr(GSettingsSchemaSource) own = nullptr;
    GSettingsSchemaSource* source = nullptr;
    if (schemaDir.isEmpty()) {
        source = g_settings_schema_source_get_default(); // not ours; null without schemas
    } else {
        own = g_settings_schema_source_new_from_directory(QFile::encodeName(schemaDir).constData(),
                                                          nullptr, FALSE, nullptr);
        source = own;
    }
    if (!source)
        return std::nullopt;
    g_autoptr(GSettingsBackend) backend =
        keyfile.isEmpty()
            ? nullptr
            : g_keyfile_settings_backend_new(QFile::encodeName(keyfile).constData(), "/", nullptr);

    std::optional<QList<DesktopShortcut>> found;
    for (const SchemaRules& rules : kSchemas) {
        g_autoptr(GSettingsSchema) schema = g_settings_schema_source_lookup(source, rules.id, TRUE);
        if (!schema)
            continue;
        if (!found)
            found.emplace();
        g_autoptr(GSettings) settings = g_settings_new_full(schema, backend, nullptr);
        // GSettings lists keys in no fixed order; sorted, the answer is the same every time.
        QStringList names;
        g_auto(GStrv) keys = g_settings_schema_list_keys(schema);
        for (gchar** name = keys; name && *name; ++name)
            names << QString::fromUtf8(*name);
        names.sort();
        for (const QString& name : names) {
            const std::optional<DesktopAction> action = actionOf(rules, name);
            if (!action)
                continue;
            const QByteArray utf8 = name.toUtf8();
            g_autoptr(GSettingsSchemaKey) key = g_settings_schema_get_key(schema, utf8.constData());
            for (const QString& accelerator : accelerators(settings, key, utf8.constData()))
                if (const auto shortcut = fromAccelerator(accelerator, *action))
                    found->append(*shortcut);
        }
    }
    return found;
}

} // namespace brelwick
