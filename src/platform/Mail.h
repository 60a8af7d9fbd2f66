#pragma once

// A new message in the user's e-mail program, for the user to finish and
// send: the program never sends mail itself.

#include <string>
#include <vector>

namespace quarn {

class Mail {
public:
    struct Message {
        std::vector<std::string> recipients{}; // e-mail addresses
        std::string subject{};
        std::string body{};
        std::vector<std::string> attachments{}; // paths of files
    };

    virtual ~Mail() = default;

    // Opens `message` in the user's e-mail program. False when there is none
    // that takes it.
    virtual bool compose(const Message& message) = 0;
};

} // namespace quarn
