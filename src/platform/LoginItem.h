#pragma once

// Whether the program starts when the user logs in.

#include <optional>
#include <string>

namespace quarn {

class LoginItem {
public:
    virtual ~LoginItem() = default;

    // True when the program is set to start at login.
    virtual bool isEnabled() const = 0;
    // Sets it to start at login or not; the error's description when that
    // failed.
    virtual std::optional<std::string> setEnabled(bool enabled) = 0;
};

} // namespace quarn
