#include "platform/linux/LinuxFileEvents.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {
namespace {

class LinuxFileWatch : public FileEvents::Watch {
public:
    LinuxFileWatch(
        int fd, std::string path, const struct stat& status, FileEvents::Events events, FileEvents::Handler handler)
        : m_fd(fd)
        , m_path(std::move(path))
        , m_device(status.st_dev)
        , m_inode(status.st_ino)
        , m_size(status.st_size)
        , m_folder(S_ISDIR(status.st_mode))
        , m_events(events)
        , m_handler(std::move(handler))
        , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read))
    {
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readEvents(); });
    }

    ~LinuxFileWatch() override { cancel(); }

    void cancel() override
    {
        if (m_notifier) {
            // The notifier may be the one whose signal is running right now,
            // so it goes later; disabled and disconnected it delivers nothing.
            m_notifier->setEnabled(false);
            m_notifier->disconnect();
            m_notifier->deleteLater();
            m_notifier = nullptr;
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    bool isActive() const override { return m_fd >= 0; }

private:
    void readEvents()
    {
        FileEvents::Events happened = 0;
        bool ended = false;
        bool checkIdentity = false;
        bool checkSize = false;

        alignas(struct inotify_event) std::array<char, 4096> buffer;
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0) {
                if (length == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    ended = true;
                break;
            }
            for (std::size_t offset = 0; offset < static_cast<std::size_t>(length);) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer.data() + offset);
                offset += sizeof(struct inotify_event) + event->len;
                const std::uint32_t mask = event->mask;
                if (mask & IN_Q_OVERFLOW) {
                    // Events were lost: anything may have happened.
                    happened |= FileEvents::written | FileEvents::extended;
                    checkIdentity = true;
                }
                if (mask & (IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
                    happened |= FileEvents::written;
                if (mask & IN_MODIFY)
                    checkSize = true;
                if (mask & IN_ATTRIB)
                    checkIdentity = true;
                if (mask & IN_MOVE_SELF) {
                    happened |= FileEvents::renamed;
                    m_moved = true;
                }
                if (mask & (IN_DELETE_SELF | IN_UNMOUNT))
                    happened |= FileEvents::deleted;
                if (mask & IN_IGNORED)
                    ended = true;
            }
        }

        // The kernel reports a deletion only when the object is freed, which
        // waits for every other program to close it; an unlink shows at once
        // as a change of the link count, so the path tells whether our object
        // is still there. After a move the path no longer names it.
        if (checkIdentity && !m_moved && !(happened & FileEvents::deleted)) {
            struct stat status { };
            if (::stat(m_path.c_str(), &status) != 0) {
                if (errno == ENOENT || errno == ENOTDIR)
                    happened |= FileEvents::deleted;
            } else if (status.st_dev != m_device || status.st_ino != m_inode) {
                happened |= FileEvents::deleted;
            }
        }
        if (checkSize && !m_folder && !m_moved) {
            struct stat status { };
            if (::stat(m_path.c_str(), &status) == 0 && status.st_dev == m_device && status.st_ino == m_inode) {
                if (status.st_size > m_size)
                    happened |= FileEvents::extended;
                m_size = status.st_size;
            }
        }
        if (m_folder)
            happened &= ~FileEvents::extended;

        if (happened & FileEvents::deleted)
            ended = true;
        if (ended)
            cancel();

        const FileEvents::Events reported = happened & m_events;
        if (reported == 0)
            return;
        // The handler may destroy this watch: nothing here is touched after it.
        const FileEvents::Handler handler = m_handler;
        handler(reported);
    }

    int m_fd;
    std::string m_path;
    dev_t m_device;
    ino_t m_inode;
    off_t m_size;
    bool m_folder;
    bool m_moved = false;
    FileEvents::Events m_events;
    FileEvents::Handler m_handler;
    QSocketNotifier* m_notifier;
};

} // namespace

std::unique_ptr<FileEvents::Watch> LinuxFileEvents::watch(
    const std::filesystem::path& path, Events events, Handler handler)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return nullptr;

    // Moves and deletions are always asked for: they tell when the watch
    // stops meaning anything.
    std::uint32_t mask = IN_MOVE_SELF | IN_DELETE_SELF;
    if (S_ISDIR(status.st_mode)) {
        if (events & written)
            mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    } else if (events & (written | extended)) {
        mask |= IN_MODIFY;
    }
    if (events & deleted)
        mask |= IN_ATTRIB;

    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::inotify_add_watch(fd, path.c_str(), mask) < 0) {
        ::close(fd);
        return nullptr;
    }
    // What the path named when the watch began is the object the watch follows.
    if (::stat(path.c_str(), &status) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LinuxFileWatch>(fd, path.string(), status, events, std::move(handler));
}

} // namespace quarn
