#pragma once

// Whether the desktop wants light or dark windows. The freedesktop
// appearance setting, read through the settings portal where one runs,
// decides when it states a preference. Where it states none, any of the
// desktop's other dark signs makes the windows dark: GTK's preference for
// dark themes or a dark GTK theme, in the desktop's interface settings (as
// the portal gives them), in the theme an X11 desktop publishes to its
// programs (XSETTINGS) or in GTK's settings.ini files; else the lightness
// of the application palette's window colour. Follows changes of each of
// them while the program runs.

#include "platform/Appearance.h"
#include "platform/FileEvents.h"

#include <QColor>

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDBusMessage;

namespace quarn {

class X11Settings;

class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    // What GTK's settings.ini files say about light and dark.
    struct GtkSettings {
        bool preferDark = false; // gtk-application-prefer-dark-theme
        std::optional<std::string> themeName{}; // gtk-theme-name

        bool operator==(const GtkSettings&) const = default;
    };

    // What the desktop says, each where it says anything.
    struct Signs {
        std::optional<std::uint32_t> colorScheme{}; // the portal's color-scheme
        std::optional<std::string> interfaceTheme{}; // the interface settings' gtk-theme, through the portal
        GtkSettings gtk{};
        // The X11 desktop's theme (Net/ThemeName), which GTK takes in place
        // of the settings.ini files' theme where it is published.
        std::optional<std::string> desktopTheme{};
        QColor window = QColor(Qt::white); // the application palette's window colour
    };

    // Starts with what the palette, settings.ini and the X11 desktop's
    // settings say; the portal's answers, when they come, follow as changes.
    // A bus that is not connected leaves the portal out. Given file events,
    // the settings.ini files are followed as they change; given the X11
    // desktop's settings, so is its theme.
    explicit DesktopAppearance(FileEvents* fileEvents = nullptr,
        const QDBusConnection& bus = QDBusConnection::sessionBus(), X11Settings* desktopSettings = nullptr,
        QObject* parent = nullptr);
    ~DesktopAppearance() override;

    Appearance current() const { return m_current; }

    // The portal's color-scheme decides when it prefers dark (1) or light
    // (2); with no preference (0, any other value, or none) a dark sign of
    // GTK's makes it dark, else the palette's window colour decides. The
    // X11 desktop's theme, where it publishes one, stands in place of the
    // settings.ini files' theme, as it does for GTK.
    static Appearance appearanceFor(const Signs& signs);
    // Whether a GTK theme's name says it is dark: one of its words (between
    // "-", "_", ":", "." or spaces) is "dark", letter case aside
    // ("Adwaita-dark", "Mint-Y-Dark-Aqua", "Adwaita:dark"; not "Arc-Darker").
    static bool isDarkThemeName(std::string_view name);
    // The settings of these settings.ini files, each file's values taking
    // the place of those of the files before it.
    static GtkSettings readGtkSettings(const std::vector<std::filesystem::path>& files);
    // The settings.ini files GTK 3 and 4 read, the user's last: those of
    // $XDG_CONFIG_DIRS (the first of them last), then $XDG_CONFIG_HOME's.
    static std::vector<std::filesystem::path> gtkSettingsFiles();

    // The number inside a portal answer, which arrives wrapped in one or
    // more variants; none when it holds no number.
    static std::optional<std::uint32_t> colorSchemeFrom(const QVariant& value);
    // The text inside a portal answer; none when it holds no text.
    static std::optional<std::string> textFrom(const QVariant& value);

signals:
    void appearanceChanged(Appearance appearance);

private slots:
    // The portal's SettingChanged signal (group, key, value), taken as the
    // whole message: this Qt refuses to connect a slot that takes the value
    // as a QDBusVariant.
    void settingChanged(const QDBusMessage& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readPortal(const QDBusConnection& bus, const QString& group, const QString& key);
    // Takes a portal setting; whether it is one that counts.
    bool takeSetting(const QString& group, const QString& key, const QVariant& value);
    void readGtk();
    // Watches the user's settings.ini files and the folders they appear in.
    void watchGtk();
    void gtkChanged();
    void readDesktopTheme();
    void update();

    FileEvents* m_fileEvents;
    X11Settings* m_desktopSettings;
    Signs m_signs;
    std::vector<std::unique_ptr<FileEvents::Watch>> m_watches;
    Appearance m_current = Appearance::light;
};

} // namespace quarn
