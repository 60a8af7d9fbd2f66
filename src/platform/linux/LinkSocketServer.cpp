#include "platform/linux/LinkSocketServer.h"

#include "platform/linux/LinuxProcesses.h"
#include "platform/linux/TimerScheduler.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quarn {

struct LinkSocketServer::Connection {
    int fd = -1;
    ProcessID sender = 0;
    LinkMessages::RequestReader reader;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timeout;

    ~Connection()
    {
        notifier.reset();
        if (fd >= 0)
            close(fd);
    }
};

LinkSocketServer::LinkSocketServer(LinkChannel::Claim claim, Log* log, QObject* parent)
    : QObject(parent)
    , m_claim(std::move(claim))
    , m_log(log, "links")
    , m_peerUID(geteuid())
    , m_parentOf([](ProcessID pid) { return LinuxProcesses().parentPID(pid); })
    , m_ownScheduler(std::make_unique<TimerScheduler>())
    , m_scheduler(m_ownScheduler.get())
{
}

LinkSocketServer::~LinkSocketServer()
{
    m_resumeListening.cancel();
}

void LinkSocketServer::addOwnLinks(const std::vector<std::string>& texts, ProcessID sender)
{
    for (const auto& text : texts)
        m_ownLinks.emplace_back(text, sender);
}

void LinkSocketServer::install(Handler handler)
{
    if (m_handler)
        return;
    m_handler = std::move(handler);
    for (const auto& [text, sender] : std::exchange(m_ownLinks, {})) {
        if (m_handler->getURL)
            m_handler->getURL(text, sender);
    }
    if (!m_claim.isValid())
        return;
    m_listening = std::make_unique<QSocketNotifier>(m_claim.listener(), QSocketNotifier::Read);
    connect(m_listening.get(), &QSocketNotifier::activated, this, [this] { acceptAll(); });
    // Connections made before now wait in the backlog.
    acceptAll();
}

void LinkSocketServer::acceptAll()
{
    while (true) {
        const int fd = accept4(m_claim.listener(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                pauseListening(error);
            return; // EAGAIN: none left
        }
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer)) {
            close(fd);
            continue;
        }
        if (peer.uid != m_peerUID) {
            m_log.error("Refused a connection from user %d", {std::int64_t(peer.uid)});
            close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        // The peer is the launcher the app started; the app is its parent.
        // The launcher waits for our answer, so it is still there to ask.
        connection->sender = m_parentOf(ProcessID(peer.pid)).value_or(0);
        Connection* raw = connection.get();
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
        connection->timeout = std::make_unique<QTimer>();
        connection->timeout->setSingleShot(true);
        connect(connection->timeout.get(), &QTimer::timeout, this, [this, raw] { drop(raw); });
        connection->timeout->start(requestTimeout);
        m_connections.push_back(std::move(connection));
        readFrom(raw);
    }
}

void LinkSocketServer::pauseListening(int error)
{
    // The connection stays in the backlog, and the listening socket stays
    // readable: watching it now would wake us at once, over and over.
    m_listening->setEnabled(false);
    m_log.error("Cannot take a connection (%{public}s): trying again in %d ms",
        {std::strerror(error), std::int64_t(pauseWhenOutOfDescriptors.count())});
    m_resumeListening = m_scheduler->after(pauseWhenOutOfDescriptors, [this] {
        m_listening->setEnabled(true);
        acceptAll();
    });
}

void LinkSocketServer::readFrom(Connection* connection)
{
    using Status = LinkMessages::RequestReader::Status;
    while (connection->reader.status() == Status::incomplete) {
        char buffer[16384];
        const ssize_t count = recv(connection->fd, buffer, sizeof(buffer), 0);
        if (count > 0) {
            connection->reader.feed(std::string_view(buffer, std::size_t(count)));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return; // more later
        drop(connection); // gone before the end of its request
        return;
    }
    if (connection->reader.status() == Status::invalid) {
        m_log.error("Refused a request: %{public}s", {connection->reader.error()});
        answer(connection, LinkMessages::errorAnswer(connection->reader.error()));
        return;
    }
    // The launcher waits for this answer alone, so its wait does not grow
    // with the number of links. One that is gone by now has told its sender
    // the links were not taken: they are not.
    const std::vector<LinkMessages::Item> items = connection->reader.items();
    const ProcessID sender = connection->sender;
    if (!answer(connection, LinkMessages::okAnswer)) {
        m_log.error("Dropped a request whose sender stopped waiting for the answer");
        return;
    }
    for (const auto& item : items)
        m_queue.push_back({item, sender});
    scheduleHandling();
}

bool LinkSocketServer::answer(Connection* connection, std::string_view text)
{
    if (connection->fd < 0)
        return false;
    // A few bytes into an empty socket buffer: one send takes them all,
    // unless the launcher has gone.
    const ssize_t sent = send(connection->fd, text.data(), text.size(), MSG_NOSIGNAL);
    drop(connection);
    return sent == ssize_t(text.size());
}

void LinkSocketServer::drop(Connection* connection)
{
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
        [connection](const std::unique_ptr<Connection>& held) { return held.get() == connection; });
    if (found == m_connections.end())
        return;
    connection->notifier->setEnabled(false);
    connection->timeout->stop();
    close(std::exchange(connection->fd, -1));
    // Its notifier or timer may be the one calling: it goes once control is back.
    m_closing.push_back(std::move(*found));
    m_connections.erase(found);
    QTimer::singleShot(0, this, [this] { m_closing.clear(); });
}

void LinkSocketServer::scheduleHandling()
{
    if (m_handlingScheduled || m_queue.empty())
        return;
    m_handlingScheduled = true;
    // One item per turn of the event loop: connections are taken and
    // answered in between.
    QTimer::singleShot(0, this, [this] { handleNext(); });
}

void LinkSocketServer::handleNext()
{
    m_handlingScheduled = false;
    // A handler running an event loop of its own gets no second item
    // before it returns: items are handled one after the other, in order.
    if (m_handling || m_queue.empty())
        return;
    Queued next = std::move(m_queue.front());
    m_queue.pop_front();
    m_handling = true;
    switch (next.item.kind) {
    case LinkMessages::Item::Kind::url:
        if (m_handler->getURL)
            m_handler->getURL(next.item.text, next.sender);
        break;
    case LinkMessages::Item::Kind::reopen:
        if (m_handler->reopen)
            m_handler->reopen();
        break;
    }
    m_handling = false;
    scheduleHandling();
}

} // namespace quarn
