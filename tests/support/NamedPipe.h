#pragma once

// A named pipe in the place of one of the program's files, as a stray
// program or a user may leave one there. Opening a named pipe waits for a
// partner at its other end, for good when none comes. So that code which
// does wait in open() cannot hang a test, a helper thread plays that
// partner now and then while the object lives: such code is let go after a
// moment (it then reads an empty pipe, or writes into it), and the test sees
// what it did. Code that refuses the pipe at once never meets the partner.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace quarn::test {

class NamedPipe {
public:
    // Makes the pipe at `path` (owner only); its folder must be there.
    explicit NamedPipe(std::filesystem::path path);
    // Stops the partner. The pipe stays, or whatever replaced it.
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Whether a named pipe is still at the path (not a link to one).
    bool isThere() const;
    // How many bytes were written into the pipe.
    std::size_t bytesWritten() const { return m_bytesWritten; }

private:
    void partner();

    std::filesystem::path m_path;
    std::atomic<std::size_t> m_bytesWritten = 0;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace quarn::test
