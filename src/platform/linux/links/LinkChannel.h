#pragma once

// The single-instance channel: the running instance listens on a local
// socket in a private folder of the user's runtime directory, and every
// later `Quarn URL...` hands its links over that socket. Plain C++ and POSIX,
// so the launcher can share it without loading Qt.
//
// The folder is $XDG_RUNTIME_DIR/<bundle id>, or, when that variable is not
// set, <cache folder>/<bundle id> in the user's home ($XDG_CACHE_HOME, else
// ~/.cache), where no one else can make it first. It is made 0700 when
// missing (missing folders above it too), and refused when it is a link,
// not a folder, not owned by us or open to anyone else. It holds the socket "links.sock" and the lock
// "instance.lock": whoever holds the lock is the instance, so two programs
// starting at once end with one instance, and a socket left behind by one
// that crashed is known to be stale and replaced. The instance gives the
// folder, the lock and the socket the sticky bit, which asks cleaners of
// the runtime folder to leave them be.

#include "platform/linux/links/LinkMessages.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarn::LinkChannel {

struct Failure {
    std::string message;
};

// The private folder for the program with this identifier, made when
// missing; `owner` is who must own it (this process's user by default).
std::variant<std::filesystem::path, Failure> folder(const std::string& bundleID, std::optional<uid_t> owner = {});
// The folder's place without making or checking it.
std::filesystem::path folderPath(const std::string& bundleID, uid_t owner);

std::filesystem::path socketPath(const std::filesystem::path& folder);
std::filesystem::path lockPath(const std::filesystem::path& folder);

// The outcome of handing links to an instance.
struct Sent {
    enum class Kind {
        delivered, // the instance took the items, all but those of `refused`
        noInstance, // nothing listens: no socket, or a stale one
        failed, // `message` says why
    };
    Kind kind = Kind::failed;
    std::string message{};
    // The links the instance will not open, and why.
    std::vector<LinkMessages::Refused> refused{};
};

// Connects to the socket in `folder`, sends `items` with `activation` and
// waits at most `timeout` for the answer. Only the process that holds the
// lock is sent anything: while another one listens at the socket's name,
// this tries again until `timeout` (the instance takes its name back), and
// where nobody holds the lock there is no instance. An instance too old to
// take an activation is sent the items again without it.
Sent send(const std::filesystem::path& folder, const std::vector<LinkMessages::Item>& items,
    const Activation& activation = {}, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// What to tell the user, one line each, about the links of `items` that
// will not be opened (Sent::refused).
std::vector<std::string> refusals(
    const std::vector<LinkMessages::Item>& items, const std::vector<LinkMessages::Refused>& refused);

// Someone else is the instance.
struct AnotherInstance { };

// The instance's hold on the channel: the listening socket and the lock.
// Moves only. Going away stops listening, removes the socket file and then
// lets the lock go.
class Claim {
public:
    Claim() = default;
    Claim(int listener, int lock, std::filesystem::path socket);
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim();

    bool isValid() const { return m_listener >= 0; }

    // What restore() put back.
    struct Restored {
        bool lock = false; // the lock file was made again, and is locked
        // The listening socket a new one at the socket file replaced, when
        // the file was gone: the caller takes the connections that wait
        // in it, and closes it. -1 when the file was still there.
        int replacedListener = -1;
    };
    // Puts back what someone removed of the channel while the instance runs
    // (cleaners of the runtime folder remove files nobody touched for
    // hours): the folder, the lock file, locked again, and the socket file,
    // a new socket listening at it. AnotherInstance when another process
    // took the lock meanwhile; a failure when what is missing cannot be made.
    std::variant<Restored, AnotherInstance, Failure> restore();
    // Stops listening and removes the socket file, but keeps the lock: a
    // program started meanwhile waits for this one to end, rather than
    // becoming a second instance or handing its links to one that quits.
    void stopListening();
    // Non-blocking and close-on-exec, listening already.
    int listener() const { return m_listener; }
    const std::filesystem::path& socket() const { return m_socket; }

private:
    void release();
    void removeSocket();

    int m_listener = -1;
    int m_lock = -1;
    std::filesystem::path m_socket;
    // The socket file the listener was bound to.
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
};

// Becomes the instance: takes the lock without waiting, removes any socket
// file left behind and listens. AnotherInstance when some other process
// holds the lock.
std::variant<Claim, AnotherInstance, Failure> claim(const std::filesystem::path& folder);

// Becomes the instance, or hands `items` to the one that runs. While another
// process holds the lock but is not listening yet (it is starting, or
// ending), tries again until `bound` has passed.
std::variant<Claim, Sent> claimOrSend(const std::filesystem::path& folder, const std::vector<LinkMessages::Item>& items,
    const Activation& activation = {}, std::chrono::milliseconds bound = std::chrono::seconds(10));

// The argument the login's autostart entry starts the program with, alone:
// a start that is no one's opening of the program, so it shows nothing.
inline constexpr std::string_view atLoginArgument = "--at-login";
bool isLoginStart(const std::vector<std::string>& arguments);

// What a started program hands over: each argument as a link, or a reopen
// when there are none; nothing for a start at login.
std::vector<LinkMessages::Item> itemsFor(const std::vector<std::string>& arguments);

// The parent of this process, which is the sender of the links it was started with.
pid_t ownParent();
// The activation this process was started with, from its environment (an
// empty variable is none). With `remove`, the variables are taken out of
// the environment, so that no program this one starts later inherits
// tokens that were good for one start: call it before any other thread runs.
Activation ownActivation(bool remove = false);
// This process's program; empty when it cannot be told.
std::filesystem::path ownExecutable();
// Replaces this process with `program`, given `arguments`: the process id,
// and so the parent of the new program, stay the same. Returns only when it
// could not, with the reason.
std::string execute(const std::filesystem::path& program, const std::vector<std::string>& arguments);

} // namespace quarn::LinkChannel
