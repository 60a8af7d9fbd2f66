#include "platform/linux/dbus/DesktopAppearance.h"

#include "core/Ascii.h"
#include "platform/linux/x11/X11Settings.h"
#include "platform/linux/xdg/XdgPaths.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace quarn {

namespace {

// What a line of the file has around its values.
constexpr std::string_view blanks = " \t\r\n";

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gtkThemeKey = QStringLiteral("gtk-theme");
const std::string desktopThemeSetting = "Net/ThemeName";

constexpr const char* gtkVersions[] = {"gtk-3.0", "gtk-4.0"};

QGuiApplication* guiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

QColor paletteWindow()
{
    if (!guiApplication())
        return QColor(Qt::white);
    return QGuiApplication::palette().color(QPalette::Window);
}

// Setting answers come wrapped in a variant, Read's in two.
QVariant unwrapped(const QVariant& value)
{
    QVariant inner = value;
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    return inner;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isTrue(std::string_view value)
{
    std::string word(value);
    std::transform(word.begin(), word.end(), word.begin(), lower);
    return word == "1" || word == "true";
}

} // namespace

DesktopAppearance::DesktopAppearance(
    FileEvents* fileEvents, const QDBusConnection& bus, X11Settings* desktopSettings, QObject* parent)
    : QObject(parent)
    , m_fileEvents(fileEvents)
    , m_desktopSettings(desktopSettings)
{
    m_signs.window = paletteWindow();
    readGtk();
    if (m_desktopSettings) {
        readDesktopTheme();
        connect(m_desktopSettings, &X11Settings::changed, this, [this] {
            readDesktopTheme();
            update();
        });
    }
    m_current = appearanceFor(m_signs);
    if (QGuiApplication* application = guiApplication())
        application->installEventFilter(this);
    watchGtk();

    if (!bus.isConnected())
        return;
    QDBusConnection(bus).connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QDBusMessage)));
    readPortal(bus, appearanceGroup, colorSchemeKey);
    readPortal(bus, interfaceGroup, gtkThemeKey);
}

DesktopAppearance::~DesktopAppearance() = default;

Appearance DesktopAppearance::appearanceFor(const Signs& signs)
{
    if (signs.colorScheme == 1u)
        return Appearance::dark;
    if (signs.colorScheme == 2u)
        return Appearance::light;
    const std::optional<std::string>& theme = signs.desktopTheme ? signs.desktopTheme : signs.gtk.themeName;
    if (signs.gtk.preferDark || (signs.interfaceTheme && isDarkThemeName(*signs.interfaceTheme))
        || (theme && isDarkThemeName(*theme)))
        return Appearance::dark;
    return signs.window.lightness() < 128 ? Appearance::dark : Appearance::light;
}

bool DesktopAppearance::isDarkThemeName(std::string_view name)
{
    constexpr std::string_view separators = "-_:. \t\"'";
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = std::min(name.find_first_of(separators, start), name.size());
        const std::string_view word = name.substr(start, end - start);
        if (word.size() == 4
            && std::equal(word.begin(), word.end(), "dark", [](char a, char b) { return lower(a) == b; }))
            return true;
        start = end + 1;
    }
    return false;
}

DesktopAppearance::GtkSettings DesktopAppearance::readGtkSettings(const std::vector<fs::path>& files)
{
    GtkSettings settings;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string line;
        bool inSettings = false;
        while (std::getline(in, line)) {
            const std::string_view text = Ascii::trimmed(line, blanks);
            if (text.empty() || text.front() == '#')
                continue;
            if (text.front() == '[') {
                inSettings = text == "[Settings]";
                continue;
            }
            const auto equals = text.find('=');
            if (!inSettings || equals == std::string_view::npos)
                continue;
            const std::string_view key = Ascii::trimmed(text.substr(0, equals), blanks);
            const std::string_view value = Ascii::trimmed(text.substr(equals + 1), blanks);
            if (key == "gtk-application-prefer-dark-theme")
                settings.preferDark = isTrue(value);
            else if (key == "gtk-theme-name")
                settings.themeName = value.empty() ? std::nullopt : std::optional<std::string>(value);
        }
    }
    return settings;
}

std::vector<fs::path> DesktopAppearance::gtkSettingsFiles()
{
    std::vector<fs::path> files;
    const auto add = [&files](const fs::path& folder) {
        for (const char* version : gtkVersions)
            files.push_back(folder / version / "settings.ini");
    };
    const auto dirs = XdgPaths::configDirs();
    std::for_each(dirs.rbegin(), dirs.rend(), add);
    add(XdgPaths::configHome());
    return files;
}

std::optional<std::uint32_t> DesktopAppearance::colorSchemeFrom(const QVariant& value)
{
    const QVariant inner = unwrapped(value);
    switch (inner.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qulonglong number = inner.toULongLong(&ok);
        if (ok && number <= 0xFFFFFFFFull)
            return static_cast<std::uint32_t>(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> DesktopAppearance::textFrom(const QVariant& value)
{
    const QVariant inner = unwrapped(value);
    if (inner.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return inner.toString().toStdString();
}

void DesktopAppearance::readPortal(const QDBusConnection& bus, const QString& group, const QString& key)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // Asynchronous, so that a portal that is slow to start never holds up the
    // first window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        if (takeSetting(group, key, reply.arguments().constFirst()))
            update();
    });
}

bool DesktopAppearance::takeSetting(const QString& group, const QString& key, const QVariant& value)
{
    if (group == appearanceGroup && key == colorSchemeKey) {
        m_signs.colorScheme = colorSchemeFrom(value);
        return true;
    }
    if (group == interfaceGroup && key == gtkThemeKey) {
        m_signs.interfaceTheme = textFrom(value);
        return true;
    }
    return false;
}

void DesktopAppearance::settingChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 3)
        return;
    if (takeSetting(arguments[0].toString(), arguments[1].toString(), arguments[2]))
        update();
}

void DesktopAppearance::readGtk()
{
    m_signs.gtk = readGtkSettings(gtkSettingsFiles());
}

void DesktopAppearance::readDesktopTheme()
{
    m_signs.desktopTheme = m_desktopSettings->text(desktopThemeSetting);
}

void DesktopAppearance::watchGtk()
{
    m_watches.clear();
    if (!m_fileEvents)
        return;
    const auto watchFolder = [this](const fs::path& folder, std::vector<std::string> names) {
        auto watch = m_fileEvents->watchFolder(folder, FileEvents::written | FileEvents::deleted | FileEvents::renamed,
            [this, names](FileEvents::Events, const FileEvents::Entries& entries) {
                // An empty list: anything may have changed.
                if (entries.empty() || std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
                        return std::find(names.begin(), names.end(), entry) != names.end();
                    }))
                    gtkChanged();
            });
        if (watch)
            m_watches.push_back(std::move(watch));
    };
    const fs::path home = XdgPaths::configHome();
    watchFolder(home, {gtkVersions[0], gtkVersions[1]});
    for (const char* version : gtkVersions) {
        watchFolder(home / version, {"settings.ini"});
        auto watch = m_fileEvents->watch(
            home / version / "settings.ini", FileEvents::written, [this](FileEvents::Events) { gtkChanged(); });
        if (watch)
            m_watches.push_back(std::move(watch));
    }
}

void DesktopAppearance::gtkChanged()
{
    // Watched afresh, which ends the watch that told of the change: a file
    // put in place by a rename is another file, and a folder made since is
    // watched from now on.
    watchGtk();
    readGtk();
    update();
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == guiApplication() && event->type() == QEvent::ApplicationPaletteChange) {
        m_signs.window = paletteWindow();
        update();
    }
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::update()
{
    const Appearance next = appearanceFor(m_signs);
    if (next == m_current)
        return;
    m_current = next;
    emit appearanceChanged(next);
}

} // namespace quarn
