#pragma once

// A new message in the user's e-mail program, for the user to finish and
// send: the program never sends mail itself.

#include <functional>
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

    // Opens `message` in the user's e-mail program without waiting for it;
    // `done` runs once on the main thread, maybe before this returns, with
    // false when there is no e-mail program that takes the message.
    virtual void compose(const Message& message, std::function<void(bool)> done) = 0;
};

} // namespace quarn
