#include "platform/linux/links/LinkChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace quarn::LinkChannel {
namespace {

using Clock = std::chrono::steady_clock;

std::string describe(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

std::optional<sockaddr_un> address(const fs::path& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& path = socket.native();
    if (path.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// An absolute folder named by an environment variable; none when it is
// unset, empty or relative.
std::optional<fs::path> absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

// The user's home folder: $HOME for ourselves, else the one the user
// database gives.
std::optional<fs::path> homeOf(uid_t owner)
{
    if (owner == geteuid()) {
        if (auto home = absoluteFromEnvironment("HOME"))
            return home;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir
        || found->pw_dir[0] != '/')
        return std::nullopt;
    return fs::path(found->pw_dir);
}

int remainingMilliseconds(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    int take() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Connects without blocking; a full backlog is tried again until the deadline.
std::variant<int, Sent> connectTo(const fs::path& socketFile, Clock::time_point deadline)
{
    const auto where = address(socketFile);
    if (!where)
        return Sent{Sent::Kind::failed, "the socket path is too long: " + socketFile.string()};
    while (true) {
        FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.get() < 0)
            return Sent{Sent::Kind::failed, describe("socket", errno)};
        if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&*where), sizeof(*where)) == 0)
            return fd.take();
        const int error = errno;
        if (error == ENOENT || error == ECONNREFUSED)
            return Sent{Sent::Kind::noInstance, {}};
        if (error != EAGAIN && error != EINTR)
            return Sent{Sent::Kind::failed, describe("cannot connect to " + socketFile.string(), error)};
        if (Clock::now() >= deadline)
            return Sent{Sent::Kind::failed, "the running instance does not take connections"};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    while (true) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, remainingMilliseconds(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

std::string refusedBecause(std::string_view reason)
{
    return "the running instance refused the links: " + std::string(reason);
}

// The way a connection that was taken but never answered ends: the
// listener went before anyone read the request.
constexpr const char* closedUnanswered = "the running instance closed the connection without an answer";

Sent readAnswer(int fd, Clock::time_point deadline)
{
    std::string answer;
    while (true) {
        if (const auto read = LinkMessages::readAnswer(answer)) {
            if (read->ok)
                return {Sent::Kind::delivered, {}, read->refused};
            return {Sent::Kind::failed, refusedBecause(read->reason)};
        }
        char buffer[4096];
        const ssize_t count = recv(fd, buffer, sizeof(buffer), 0);
        if (count > 0) {
            answer.append(buffer, std::size_t(count));
            continue;
        }
        if (count == 0 || errno == ECONNRESET || errno == EPIPE)
            return {Sent::Kind::failed, closedUnanswered};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && waitFor(fd, POLLIN, deadline))
            continue;
        if (errno == EAGAIN)
            return {Sent::Kind::failed, "the running instance does not answer"};
        return {Sent::Kind::failed, describe("cannot read the answer", errno)};
    }
}

} // namespace

fs::path folderPath(const std::string& bundleID, uid_t owner)
{
    if (const auto runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR"))
        return *runtime / bundleID;
    // Without a runtime directory, a folder of the user's own: one in a
    // shared folder could be made first by anyone, and block us.
    if (const auto cache = absoluteFromEnvironment("XDG_CACHE_HOME"))
        return *cache / bundleID;
    if (const auto home = homeOf(owner))
        return *home / ".cache" / bundleID;
    return {};
}

namespace {

// Makes the folder at `path` when missing and checks that it is private to `uid`.
std::optional<Failure> prepareFolder(const fs::path& path, uid_t uid)
{
    // Folders on the way that are missing are made private, as base folders are.
    fs::path parent;
    for (const auto& part : path.parent_path()) {
        parent /= part;
        if (mkdir(parent.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return Failure{describe("cannot make " + parent.string(), errno)};
    }
    if (mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return Failure{describe("cannot make " + path.string(), errno)};
    struct stat status { };
    if (lstat(path.c_str(), &status) != 0)
        return Failure{describe("cannot read " + path.string(), errno)};
    if (!S_ISDIR(status.st_mode))
        return Failure{path.string() + " is not a folder"};
    if (status.st_uid != uid)
        return Failure{path.string() + " belongs to another user"};
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return Failure{path.string() + " is open to other users"};
    return std::nullopt;
}

// Asks whoever cleans the runtime folder to leave this file or folder be,
// as the XDG Base Directory Specification lets files there that nobody
// touched for six hours be removed, unless they carry the sticky bit.
void markKept(const fs::path& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) == 0 && !(status.st_mode & S_ISVTX))
        ::chmod(path.c_str(), (status.st_mode & 07777) | S_ISVTX);
}

// Whether `path` names the file `status` was taken of.
bool sameFile(const fs::path& path, dev_t device, ino_t inode)
{
    struct stat now { };
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == device && now.st_ino == inode;
}

} // namespace

std::variant<fs::path, Failure> folder(const std::string& bundleID, std::optional<uid_t> owner)
{
    const uid_t uid = owner.value_or(geteuid());
    const fs::path path = folderPath(bundleID, uid);
    if (path.empty())
        return Failure{"no folder for the link socket: neither XDG_RUNTIME_DIR nor a home folder is known"};
    if (!address(socketPath(path)))
        return Failure{"the socket path is too long: " + socketPath(path).string()};
    if (auto failure = prepareFolder(path, uid))
        return *failure;
    return path;
}

fs::path socketPath(const fs::path& folder)
{
    return folder / "links.sock";
}

fs::path lockPath(const fs::path& folder)
{
    return folder / "instance.lock";
}

namespace {

// Who holds the lock at `lockFile`, as the kernel lists the locks taken in
// /proc/locks ("1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF",
// the device's numbers in hex).
struct LockHolder {
    enum class Kind { nobody, process, unknown };
    Kind kind = Kind::unknown;
    pid_t pid = 0;
};

LockHolder lockHolder(const fs::path& lockFile)
{
    struct stat status { };
    if (::lstat(lockFile.c_str(), &status) != 0)
        return {errno == ENOENT ? LockHolder::Kind::nobody : LockHolder::Kind::unknown};
    FileDescriptor locks(open("/proc/locks", O_RDONLY | O_CLOEXEC));
    if (locks.get() < 0)
        return {};
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t count = read(locks.get(), buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {};
        if (count == 0)
            break;
        text.append(buffer, std::size_t(count));
    }
    char file[64];
    std::snprintf(file, sizeof(file), "%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
        static_cast<unsigned long long>(status.st_ino));
    for (std::string_view rest = text; !rest.empty();) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::vector<std::string_view> words;
        for (std::size_t at = 0; at < line.size();) {
            const auto start = line.find_first_not_of(' ', at);
            if (start == std::string_view::npos)
                break;
            const auto stop = std::min(line.find(' ', start), line.size());
            words.push_back(line.substr(start, stop - start));
            at = stop;
        }
        // A waiter's line ("1: -> FLOCK ...") holds nothing.
        if (words.size() < 6 || words[1] != "FLOCK" || words[5] != file)
            continue;
        pid_t pid = 0;
        const auto [next, error] = std::from_chars(words[4].data(), words[4].data() + words[4].size(), pid);
        if (error != std::errc() || next != words[4].data() + words[4].size() || pid <= 0)
            return {};
        return {LockHolder::Kind::process, pid};
    }
    return {LockHolder::Kind::nobody};
}

std::string strangerListens(const fs::path& folder)
{
    return "a process that is not the running instance listens at " + socketPath(folder).string()
        + ": the links were not handed to it";
}

// Whether the process listening at the other end of `fd` is the instance,
// the one that holds the lock: any process of the user can put a socket of
// its own at the socket's name, and would take the links and answer for
// them. The listener is known from when it began to listen. None when it
// is the instance.
std::optional<Sent> notTheInstance(int fd, const fs::path& folder)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return Sent{Sent::Kind::failed, describe("cannot tell who listens at " + socketPath(folder).string(), errno)};
    const auto holder = lockHolder(lockPath(folder));
    switch (holder.kind) {
    case LockHolder::Kind::nobody:
        // No instance runs: whatever listens goes when this program claims the channel.
        return Sent{Sent::Kind::noInstance, {}};
    case LockHolder::Kind::unknown:
        return Sent{Sent::Kind::failed,
            "cannot tell the running instance from another process: the holder of " + lockPath(folder).string()
                + " is not known"};
    case LockHolder::Kind::process:
        break;
    }
    if (peer.uid == geteuid() && peer.pid == holder.pid)
        return std::nullopt;
    return Sent{Sent::Kind::failed, strangerListens(folder)};
}

Sent sendOnce(const fs::path& folder, const std::string& request, Clock::time_point deadline)
{
    auto connected = connectTo(socketPath(folder), deadline);
    if (auto* outcome = std::get_if<Sent>(&connected))
        return *outcome;
    FileDescriptor fd(std::get<int>(connected));
    if (auto refused = notTheInstance(fd.get(), folder))
        return *refused;

    std::size_t written = 0;
    while (written < request.size()) {
        const ssize_t count = ::send(fd.get(), request.data() + written, request.size() - written, MSG_NOSIGNAL);
        if (count > 0) {
            written += std::size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN && waitFor(fd.get(), POLLOUT, deadline))
            continue;
        if (count < 0 && errno == EAGAIN)
            return {Sent::Kind::failed, "the running instance does not take the links"};
        // Refused before it read everything: its answer says why.
        if (count < 0 && (errno == EPIPE || errno == ECONNRESET))
            return readAnswer(fd.get(), deadline);
        return {Sent::Kind::failed, describe("cannot send the links", errno)};
    }

    return readAnswer(fd.get(), deadline);
}

// Whether the lock is let go soon, the instance holding it gone: the
// copies a process being started held go with it.
bool instanceGoes(const fs::path& folder, Clock::time_point deadline)
{
    const auto until = std::min(deadline, Clock::now() + std::chrono::milliseconds(200));
    while (true) {
        FileDescriptor lock(open(lockPath(folder).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (lock.get() < 0)
            return errno == ENOENT;
        if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0)
            return true; // let go again as it closes
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

Sent send(const fs::path& folder, const std::vector<LinkMessages::Item>& items, const Activation& activation,
    std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::string request = LinkMessages::encode(items, activation);
    while (true) {
        Sent sent = sendOnce(folder, request, deadline);
        // It took nothing: the links are better opened without the
        // activation than not at all.
        if (sent.kind == Sent::Kind::failed && sent.message == refusedBecause(LinkMessages::unsupportedVersion)
            && request.starts_with("quarn " + std::to_string(LinkMessages::version) + "\n")) {
            request = LinkMessages::encode(items);
            continue;
        }
        // A listening socket outlives its instance for as long as a process
        // it was starting still holds a copy (until that one runs its
        // program). A connection taken in that moment ends unanswered; the
        // next finds the instance that replaced it, or none. Should the
        // instance have died holding the request, a link may open twice
        // rather than not at all.
        // The instance takes its socket's name back as soon as it sees it
        // taken (it watches the folder).
        if (sent.kind == Sent::Kind::failed && sent.message == strangerListens(folder) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // An instance that is still there closed it on purpose.
        if (sent.kind != Sent::Kind::failed || sent.message != closedUnanswered || !instanceGoes(folder, deadline)
            || Clock::now() >= deadline)
            return sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> refusals(
    const std::vector<LinkMessages::Item>& items, const std::vector<LinkMessages::Refused>& refused)
{
    using Why = LinkMessages::Refused::Why;
    std::vector<std::string> lines;
    for (const auto& [position, why] : refused) {
        const std::string text = position < items.size() ? items[position].text : std::string();
        std::string reason;
        switch (why) {
        case Why::notALink:
            reason = "not a link a browser can open";
            break;
        case Why::tooLong:
            reason = "a link too long for a browser (over 128 KiB)";
            break;
        case Why::noBrowser:
            reason = "no browser is installed to open it in";
            break;
        }
        lines.push_back(reason + ", so not opened: “" + LinkMessages::printable(text) + "”");
    }
    return lines;
}

namespace {

// A new socket listening at `socketFile`, which must not exist; kept from
// cleaners of the runtime folder.
// The lock at `lockFile`, taken (its descriptor), or held by another
// instance, or why it can't be taken.
std::variant<int, AnotherInstance, Failure> takeLock(const fs::path& lockFile)
{
    FileDescriptor lock(open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    if (lock.get() < 0)
        return Failure{describe("cannot open " + lockFile.string(), errno)};
    while (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return AnotherInstance{};
        if (errno != EINTR)
            return Failure{describe("cannot lock " + lockFile.string(), errno)};
    }
    return lock.take();
}

std::variant<int, Failure> listenAt(const fs::path& socketFile)
{
    const auto where = address(socketFile);
    if (!where)
        return Failure{"the socket path is too long: " + socketFile.string()};
    FileDescriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.get() < 0)
        return Failure{describe("socket", errno)};
    if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&*where), sizeof(*where)) != 0)
        return Failure{describe("cannot listen on " + socketFile.string(), errno)};
    if (listen(listener.get(), SOMAXCONN) != 0) {
        const int error = errno;
        unlink(socketFile.c_str());
        return Failure{describe("cannot listen on " + socketFile.string(), error)};
    }
    markKept(socketFile);
    return listener.take();
}

} // namespace

Claim::Claim(int listener, int lock, fs::path socket)
    : m_listener(listener)
    , m_lock(lock)
    , m_socket(std::move(socket))
{
    struct stat status { };
    if (::lstat(m_socket.c_str(), &status) == 0) {
        m_socketDevice = status.st_dev;
        m_socketInode = status.st_ino;
    }
}

Claim::Claim(Claim&& other) noexcept
    : m_listener(std::exchange(other.m_listener, -1))
    , m_lock(std::exchange(other.m_lock, -1))
    , m_socket(std::move(other.m_socket))
    , m_socketDevice(other.m_socketDevice)
    , m_socketInode(other.m_socketInode)
{
}

Claim& Claim::operator=(Claim&& other) noexcept
{
    if (this != &other) {
        release();
        m_listener = std::exchange(other.m_listener, -1);
        m_lock = std::exchange(other.m_lock, -1);
        m_socket = std::move(other.m_socket);
        m_socketDevice = other.m_socketDevice;
        m_socketInode = other.m_socketInode;
    }
    return *this;
}

std::variant<Claim::Restored, AnotherInstance, Failure> Claim::restore()
{
    Restored restored;
    if (m_listener < 0 || m_lock < 0)
        return restored;
    const fs::path folder = m_socket.parent_path();
    if (auto failure = prepareFolder(folder, geteuid()))
        return *failure;
    markKept(folder);

    // The lock first: while it is gone, a program starting now could take
    // a lock of its own and become a second instance.
    const fs::path lockFile = lockPath(folder);
    struct stat held { };
    if (::fstat(m_lock, &held) != 0)
        return Failure{describe("cannot read " + lockFile.string(), errno)};
    if (!sameFile(lockFile, held.st_dev, held.st_ino)) {
        auto taken = takeLock(lockFile);
        if (auto* another = std::get_if<AnotherInstance>(&taken))
            return *another;
        if (auto* failure = std::get_if<Failure>(&taken))
            return *failure;
        markKept(lockFile);
        close(std::exchange(m_lock, std::get<int>(taken)));
        restored.lock = true;
    }

    if (sameFile(m_socket, m_socketDevice, m_socketInode))
        return restored;
    // Ours to replace: nobody else binds while we hold the lock.
    if (unlink(m_socket.c_str()) != 0 && errno != ENOENT)
        return Failure{describe("cannot remove " + m_socket.string(), errno)};
    auto listener = listenAt(m_socket);
    if (auto* failure = std::get_if<Failure>(&listener))
        return *failure;
    struct stat status { };
    if (::lstat(m_socket.c_str(), &status) == 0) {
        m_socketDevice = status.st_dev;
        m_socketInode = status.st_ino;
    }
    restored.replacedListener = std::exchange(m_listener, std::get<int>(listener));
    return restored;
}

Claim::~Claim()
{
    release();
}

void Claim::stopListening()
{
    if (m_listener < 0)
        return;
    close(std::exchange(m_listener, -1));
    removeSocket();
}

void Claim::removeSocket()
{
    // Ours, unless another instance took over after it was removed once.
    if (sameFile(m_socket, m_socketDevice, m_socketInode))
        unlink(m_socket.c_str());
}

void Claim::release()
{
    if (m_listener >= 0) {
        close(m_listener);
        removeSocket();
        m_listener = -1;
    }
    if (m_lock >= 0) {
        close(m_lock);
        m_lock = -1;
    }
}

std::variant<Claim, AnotherInstance, Failure> claim(const fs::path& folder)
{
    const fs::path lockFile = lockPath(folder);
    auto taken = takeLock(lockFile);
    if (auto* another = std::get_if<AnotherInstance>(&taken))
        return *another;
    if (auto* failure = std::get_if<Failure>(&taken))
        return *failure;
    FileDescriptor lock(std::get<int>(taken));

    // The lock was free, so whoever made a socket file here is gone.
    const fs::path socketFile = socketPath(folder);
    if (unlink(socketFile.c_str()) != 0 && errno != ENOENT)
        return Failure{describe("cannot remove the old " + socketFile.string(), errno)};
    auto listener = listenAt(socketFile);
    if (auto* failure = std::get_if<Failure>(&listener))
        return *failure;
    markKept(folder);
    markKept(lockFile);
    return Claim(std::get<int>(listener), lock.take(), socketFile);
}

std::variant<Claim, Sent> claimOrSend(const fs::path& folder, const std::vector<LinkMessages::Item>& items,
    const Activation& activation, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (true) {
        auto claimed = claim(folder);
        if (auto* ours = std::get_if<Claim>(&claimed))
            return std::move(*ours);
        if (auto* failure = std::get_if<Failure>(&claimed))
            return Sent{Sent::Kind::failed, failure->message};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        Sent sent = send(folder, items, activation, std::max(left, std::chrono::milliseconds(1000)));
        if (sent.kind != Sent::Kind::noInstance)
            return sent;
        if (Clock::now() >= deadline)
            return Sent{Sent::Kind::failed, "the running instance does not listen"};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool isLoginStart(const std::vector<std::string>& arguments)
{
    return arguments.size() == 1 && arguments.front() == atLoginArgument;
}

std::vector<LinkMessages::Item> itemsFor(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return {LinkMessages::Item::reopen()};
    // The program runs already: nothing to do.
    if (isLoginStart(arguments))
        return {};
    std::vector<LinkMessages::Item> items;
    for (const auto& argument : arguments)
        items.push_back(LinkMessages::Item::url(argument));
    return items;
}

pid_t ownParent()
{
    return getppid();
}

Activation ownActivation(bool remove)
{
    const auto take = [remove](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        std::optional<std::string> found;
        if (value && *value)
            found = value;
        if (remove)
            unsetenv(name);
        return found;
    };
    Activation activation;
    activation.token = take("XDG_ACTIVATION_TOKEN");
    activation.startupID = take("DESKTOP_STARTUP_ID");
    return activation;
}

fs::path ownExecutable()
{
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

std::string execute(const fs::path& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    return describe("cannot start " + program.string(), errno);
}

} // namespace quarn::LinkChannel
