#pragma once

// Another process of this user that puts a listening socket of its own at
// a socket's name: it binds beside it and renames its socket onto it, as any
// of the user's programs could. It takes every connection, answers whatever
// it is sent with "ok", and tells the test what came.

#include "support/HangBound.h"

#include <chrono>
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace quarn::test {

class StrangerSocket {
public:
    // Returns once the socket listens at `target`.
    explicit StrangerSocket(const std::filesystem::path& target);
    ~StrangerSocket();
    StrangerSocket(const StrangerSocket&) = delete;
    StrangerSocket& operator=(const StrangerSocket&) = delete;

    pid_t pid() const { return m_pid; }
    bool isListening() const { return m_listening; }
    // Waits at most `bound` for a connection to it; whether one came.
    bool waitForConnection(std::chrono::milliseconds bound = hangBound);
    // What it was sent so far, over every connection.
    const std::string& received();

private:
    // Takes what the process has told so far, waiting at most `wait` for
    // something; whether there was anything.
    bool readReports(std::chrono::milliseconds wait);

    pid_t m_pid = -1;
    int m_reports = -1;
    bool m_listening = false;
    int m_connections = 0;
    std::string m_received;
};

} // namespace quarn::test
