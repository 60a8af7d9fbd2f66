#pragma once

// Plays an X11 desktop's settings daemon on an X display for a test: once
// started it owns the XSETTINGS selection of screen 0, announced to the root
// window as a daemon that starts announces itself, and publishes its
// settings on its window. Each change has reached the server when the call
// returns.

#include "support/XConnection.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace quarn::test {

class FakeXSettings {
public:
    // A setting as the daemon publishes it: a number, a text or a colour
    // (red, green, blue, alpha).
    struct Color {
        std::uint16_t red = 0, green = 0, blue = 0, alpha = 0xFFFF;
    };
    using Value = std::variant<std::int32_t, std::string, Color>;
    struct Setting {
        std::string name;
        Value value;
    };

    explicit FakeXSettings(const std::string& display);

    bool isConnected() const { return m_x.isConnected(); }

    // Takes the selection with a new window, and says so.
    void start();
    // The daemon's window goes away, and with it the selection.
    void stop();
    // Publishes these settings in place of those before.
    void publish(const std::vector<Setting>& settings);

    // The value of a _XSETTINGS_SETTINGS property that holds `settings`,
    // written in either byte order.
    static std::vector<std::uint8_t> encode(const std::vector<Setting>& settings, bool mostSignificantFirst = false);

private:
    XConnection m_x;
    std::uint32_t m_window = 0; // the selection's window while started
};

} // namespace quarn::test
