#pragma once

// The settings an X11 desktop publishes to every program of the display
// named by $DISPLAY (XSETTINGS, as Xfce, MATE and Cinnamon do through their
// settings daemons): the owner of the _XSETTINGS_S<screen> selection holds
// them in its _XSETTINGS_SETTINGS property. A daemon that starts, goes or
// changes a setting is followed as it happens. Only text settings are kept
// (the theme's name is one); without a display there are none.

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace quarn {

class X11ManagerSelection;

class X11Settings : public QObject {
    Q_OBJECT

public:
    using Texts = std::map<std::string, std::string>;

    explicit X11Settings(QObject* parent = nullptr);
    ~X11Settings() override;

    bool isWatching() const;

    // The text setting of that name ("Net/ThemeName"); none while no daemon
    // publishes it.
    std::optional<std::string> text(const std::string& name) const;

    // The text settings of a _XSETTINGS_SETTINGS property's value; none when
    // it is not laid out as settings are, or is cut short.
    static std::optional<Texts> parse(std::span<const std::uint8_t> data);

signals:
    // The settings may be others now: a daemon came, went or changed them.
    void changed();

private:
    // Reads the daemon's settings; whether they changed.
    bool readSettings();

    X11ManagerSelection* m_daemon;
    Texts m_texts;
};

} // namespace quarn
