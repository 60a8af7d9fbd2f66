#pragma once

// What the machine says about itself: the operating system it runs and the
// model of the computer, as a diagnostic report names them.

#include <string>

namespace quarn {

class SystemInfo {
public:
    virtual ~SystemInfo() = default;

    // The operating system's name with its version, such as
    // "Debian GNU/Linux 12 (bookworm)".
    virtual std::string systemName() const = 0;
    // The operating system's name alone, as texts that name the system
    // without its version do: "Debian GNU/Linux".
    virtual std::string distributionName() const = 0;
    // The computer's model as its maker names it; "" when the machine does
    // not say.
    virtual std::string machineModel() const = 0;
};

} // namespace quarn
