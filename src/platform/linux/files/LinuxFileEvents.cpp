#include "platform/linux/files/LinuxFileEvents.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {
namespace {

constexpr std::uint32_t entryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// What the kernel told one watch since its handler last ran.
struct Pending {
    std::uint32_t mask = 0;
    bool lost = false; // events were dropped: anything may have happened
    bool ended = false; // the kernel let the watch go
    bool entryChanged = false; // an entry of a folder was written to, or its attributes set
    FileEvents::Entries entries;
};

// What a folder's watch hears of its entries' content and attributes.
constexpr std::uint32_t entryContent = IN_MODIFY | IN_ATTRIB;

struct WatchState {
    int descriptor; // the kernel's watch; -1 once it let it go
    std::uint32_t mask; // what this watch asked the kernel for
    std::string path;
    dev_t device;
    ino_t inode;
    off_t size;
    bool folder;
    bool moved = false;
    FileEvents::Events events;
    FileEvents::FolderHandler handler;
    bool active = true;
    bool waiting = false; // listed for the next delivery
    Pending pending;
};

} // namespace

class LinuxFileEvents::Instance : public std::enable_shared_from_this<Instance> {
public:
    explicit Instance(int fd)
        : m_fd(fd)
        , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read))
    {
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] {
            readEvents();
            deliver();
        });
    }

    ~Instance()
    {
        // The last watch may go inside a handler that this notifier's signal
        // runs, so the notifier goes later; disabled and disconnected it
        // delivers nothing.
        m_notifier->setEnabled(false);
        m_notifier->disconnect();
        m_notifier->deleteLater();
        ::close(m_fd);
    }

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    int fd() const { return m_fd; }
    bool broken() const { return m_broken; }
    bool has(int descriptor) const { return m_watches.contains(descriptor); }

    void attach(const std::shared_ptr<WatchState>& state) { m_watches[state->descriptor].push_back(state); }

    // Stops delivering to `state`; the kernel's watch goes with the last of
    // the watches that share it.
    void detach(WatchState& state)
    {
        state.active = false;
        const int descriptor = std::exchange(state.descriptor, -1);
        const auto found = m_watches.find(descriptor);
        if (found == m_watches.end())
            return;
        std::erase_if(found->second, [&](const auto& other) { return other.get() == &state; });
        if (found->second.empty()) {
            m_watches.erase(found);
            ::inotify_rm_watch(m_fd, descriptor);
        }
    }

    // Lets go of a kernel watch that no watch took on.
    void release(int descriptor)
    {
        if (!has(descriptor))
            ::inotify_rm_watch(m_fd, descriptor);
    }

    // Moves whatever the kernel has queued to the watches it concerns, to
    // be delivered later.
    void readEvents()
    {
        alignas(struct inotify_event) std::array<char, 16384> buffer;
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
            if (length < 0 && errno == EINTR)
                continue;
            if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (length <= 0) {
                breakDown();
                return;
            }
            for (std::size_t offset = 0; offset < static_cast<std::size_t>(length);) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer.data() + offset);
                offset += sizeof(struct inotify_event) + event->len;
                note(*event);
            }
        }
    }

    // Runs the handlers of the watches with something to report, in the
    // order their first event came.
    void deliver()
    {
        // A handler may drop the last watch, and with it this instance.
        const auto keep = shared_from_this();
        const auto waiting = std::exchange(m_waiting, {});
        for (const auto& state : waiting) {
            state->waiting = false;
            Pending pending = std::exchange(state->pending, {});
            if (state->active)
                report(*state, std::move(pending));
        }
    }

    // Delivers from the event loop, soon, what is waiting.
    void deliverSoon()
    {
        if (m_waiting.empty() || m_deliverySoon)
            return;
        m_deliverySoon = true;
        QTimer::singleShot(0, m_notifier, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->m_deliverySoon = false;
                self->deliver();
            }
        });
    }

private:
    void queue(const std::shared_ptr<WatchState>& state)
    {
        if (!state->waiting) {
            state->waiting = true;
            m_waiting.push_back(state);
        }
    }

    void note(const struct inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            for (const auto& [descriptor, states] : m_watches) {
                for (const auto& state : states) {
                    state->pending.lost = true;
                    queue(state);
                }
            }
            return;
        }
        const auto found = m_watches.find(event.wd);
        if (found == m_watches.end())
            return; // a watch let go of, whose last events were still queued
        const std::string_view name = event.len > 0 ? std::string_view(event.name) : std::string_view();
        for (const auto& state : found->second) {
            std::uint32_t mask = event.mask & (state->mask | IN_IGNORED | IN_UNMOUNT);
            Pending& pending = state->pending;
            // An entry's content or attributes, told with its name: heard
            // only by the watches that asked, and never taken for the
            // folder's own.
            bool entryChanged = false;
            if (!name.empty() && (mask & entryContent)) {
                mask &= ~entryContent;
                entryChanged = (state->events & FileEvents::entryChanged) != 0;
            }
            if (mask == 0 && !entryChanged)
                continue;
            pending.mask |= mask;
            pending.entryChanged = pending.entryChanged || entryChanged;
            if (((mask & entryChanges) || entryChanged) && !name.empty()
                && std::find(pending.entries.begin(), pending.entries.end(), name) == pending.entries.end())
                pending.entries.emplace_back(name);
            if (mask & IN_IGNORED)
                pending.ended = true;
            queue(state);
        }
        if (event.mask & IN_IGNORED) {
            // The kernel has let go of the descriptor: nothing to remove later.
            for (const auto& state : found->second)
                state->descriptor = -1;
            m_watches.erase(found);
        }
    }

    // The instance can no longer be read: every watch ends.
    void breakDown()
    {
        m_broken = true;
        m_notifier->setEnabled(false);
        for (const auto& [descriptor, states] : m_watches) {
            for (const auto& state : states) {
                state->descriptor = -1;
                state->pending.ended = true;
                queue(state);
            }
        }
        m_watches.clear();
    }

    void report(WatchState& state, Pending pending)
    {
        FileEvents::Events happened = 0;
        bool ended = pending.ended;
        bool checkIdentity = false;
        bool checkSize = false;
        const std::uint32_t mask = pending.mask;
        if (pending.lost) {
            happened |= FileEvents::written | FileEvents::extended | FileEvents::entryChanged;
            checkIdentity = true;
        }
        if (pending.entryChanged)
            happened |= FileEvents::entryChanged;
        if (mask & (IN_MODIFY | entryChanges))
            happened |= FileEvents::written;
        if (mask & IN_MODIFY)
            checkSize = true;
        if (mask & IN_ATTRIB)
            checkIdentity = true;
        if (mask & IN_MOVE_SELF) {
            happened |= FileEvents::renamed;
            state.moved = true;
        }
        if (mask & (IN_DELETE_SELF | IN_UNMOUNT))
            happened |= FileEvents::deleted;

        // The kernel reports a deletion only when the object is freed, which
        // waits for every other program to close it; an unlink shows at once
        // as a change of the link count, so the path tells whether our object
        // is still there. After a move the path no longer names it.
        if (checkIdentity && !state.moved && !(happened & FileEvents::deleted)) {
            struct stat status { };
            if (::stat(state.path.c_str(), &status) != 0) {
                if (errno == ENOENT || errno == ENOTDIR)
                    happened |= FileEvents::deleted;
            } else if (status.st_dev != state.device || status.st_ino != state.inode) {
                happened |= FileEvents::deleted;
            }
        }
        if (checkSize && !state.folder && !state.moved) {
            struct stat status { };
            if (::stat(state.path.c_str(), &status) == 0 && status.st_dev == state.device
                && status.st_ino == state.inode) {
                if (status.st_size > state.size)
                    happened |= FileEvents::extended;
                state.size = status.st_size;
            }
        }
        if (state.folder)
            happened &= ~FileEvents::extended;
        else
            happened &= ~FileEvents::entryChanged;

        if (happened & FileEvents::deleted)
            ended = true;
        if (ended)
            detach(state);

        const FileEvents::Events reported = happened & state.events;
        if (reported == 0)
            return;
        FileEvents::Entries entries;
        if ((reported & (FileEvents::written | FileEvents::entryChanged)) && state.folder && !pending.lost)
            entries = std::move(pending.entries);
        // The handler may destroy the watch: nothing of it is touched after.
        const FileEvents::FolderHandler handler = state.handler;
        handler(reported, entries);
    }

    int m_fd;
    QSocketNotifier* m_notifier;
    bool m_broken = false;
    bool m_deliverySoon = false;
    // The watches of each kernel watch descriptor, oldest first.
    std::map<int, std::vector<std::shared_ptr<WatchState>>> m_watches;
    std::vector<std::shared_ptr<WatchState>> m_waiting;
};

class LinuxFileEvents::FileWatch : public FileEvents::Watch {
public:
    FileWatch(std::shared_ptr<Instance> instance, std::shared_ptr<WatchState> state)
        : m_instance(std::move(instance))
        , m_state(std::move(state))
    {
    }

    ~FileWatch() override { cancel(); }

    void cancel() override
    {
        if (m_state->active)
            m_instance->detach(*m_state);
    }

    bool isActive() const override { return m_state->active; }

private:
    std::shared_ptr<Instance> m_instance;
    std::shared_ptr<WatchState> m_state;
};

LinuxFileEvents::LinuxFileEvents(Log* log)
    : m_log(log, "files")
{
}

LinuxFileEvents::~LinuxFileEvents() = default;

std::unique_ptr<FileEvents::Watch> LinuxFileEvents::watch(
    const std::filesystem::path& path, Events events, Handler handler)
{
    return open(
        path, events, false, [handler = std::move(handler)](Events happened, const Entries&) { handler(happened); });
}

std::unique_ptr<FileEvents::Watch> LinuxFileEvents::watchFolder(
    const std::filesystem::path& path, Events events, FolderHandler handler)
{
    return open(path, events, true, std::move(handler));
}

std::shared_ptr<LinuxFileEvents::Instance> LinuxFileEvents::instance()
{
    if (m_instance && !m_instance->broken())
        return m_instance;
    m_instance.reset();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        m_log.error("Can’t watch files: %{public}s", {std::strerror(error)});
        return nullptr;
    }
    m_instance = std::make_shared<Instance>(fd);
    return m_instance;
}

std::unique_ptr<FileEvents::Watch> LinuxFileEvents::open(
    const std::filesystem::path& path, Events events, bool foldersOnly, FolderHandler handler)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return nullptr;
    const bool folder = S_ISDIR(status.st_mode);
    if (foldersOnly && !folder)
        return nullptr;

    // Moves and deletions are always asked for: they tell when the watch
    // stops meaning anything.
    std::uint32_t mask = IN_MOVE_SELF | IN_DELETE_SELF;
    if (folder) {
        if (events & written)
            mask |= entryChanges;
        if (events & entryChanged)
            mask |= entryContent;
    } else if (events & (written | extended)) {
        mask |= IN_MODIFY;
    }
    if (events & deleted)
        mask |= IN_ATTRIB;

    const auto shared = instance();
    if (!shared)
        return nullptr;
    // Added to what other watches of the same object asked for, never
    // taking it away.
    const int descriptor = ::inotify_add_watch(shared->fd(), path.c_str(), mask | IN_MASK_ADD);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOSPC)
            m_log.error("Can’t watch %{private}s: the system’s limit of watches is reached", {path.string()});
        else if (error != ENOENT && error != ENOTDIR)
            m_log.error("Can’t watch %{private}s: %{public}s", {path.string(), std::strerror(error)});
        return nullptr;
    }
    if (shared->has(descriptor)) {
        // Another watch follows this object already: what the kernel queued
        // for it so far happened before this watch began, and is not its.
        shared->readEvents();
        shared->deliverSoon();
        if (!shared->has(descriptor))
            return nullptr; // the object went meanwhile
    }
    // What the path named when the watch began is the object the watch follows.
    if (::stat(path.c_str(), &status) != 0) {
        shared->release(descriptor);
        return nullptr;
    }
    auto state = std::make_shared<WatchState>(WatchState{descriptor, mask, path.string(), status.st_dev, status.st_ino,
        status.st_size, folder, false, events, std::move(handler), true, false, {}});
    shared->attach(state);
    return std::make_unique<FileWatch>(shared, std::move(state));
}

} // namespace quarn
