#pragma once

// Mail on Linux: xdg-email hands a new message to the desktop's e-mail
// program. No xdg-email on the PATH, or one that ends with an error (no
// e-mail program set up), means there is no one to take the message.

#include "platform/Mail.h"

#include <chrono>

namespace quarn {

class XdgMail : public Mail {
public:
    // Some e-mail programs keep xdg-email waiting until they quit, so a
    // helper still running after this long counts as having handed over.
    static constexpr std::chrono::milliseconds handOverTime{5000};

    bool compose(const Message& message) override;
};

} // namespace quarn
