#include "platform/linux/links/LinkSocketServer.h"

#include "platform/Apps.h"
#include "platform/linux/HeapMemory.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TimerScheduler.h"
#include "platform/linux/links/LinkText.h"
#include "platform/linux/processes/LinuxProcesses.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <variant>

namespace quarn {

namespace {

IncomingLinks::Dropped droppedFor(LinkText::Refusal why)
{
    return why == LinkText::Refusal::tooLong ? IncomingLinks::Dropped::tooLong : IncomingLinks::Dropped::notALink;
}

LinkMessages::Refused::Why answeredFor(IncomingLinks::Dropped why)
{
    return why == IncomingLinks::Dropped::tooLong ? LinkMessages::Refused::Why::tooLong
                                                  : LinkMessages::Refused::Why::notALink;
}

} // namespace

struct LinkSocketServer::Connection {
    int fd = -1;
    std::uint64_t serial = 0; // of the connections taken, from 1: one gone leaves its number unused
    ProcessID sender = 0;
    LinkMessages::RequestReader reader;
    std::size_t heldBytes = 0; // what it counts for in m_heldBytes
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
    , m_senderOf([processes = LinuxProcesses()](ProcessID pid) { return processes.senderOf(pid); })
    , m_ownClock(std::make_unique<SystemClock>())
    , m_clock(m_ownClock.get())
    , m_ownScheduler(std::make_unique<TimerScheduler>())
    , m_scheduler(m_ownScheduler.get())
{
}

LinkSocketServer::~LinkSocketServer()
{
    m_channelWatch.reset();
    m_retryRestore.cancel();
    m_resumeListening.cancel();
    m_giveBack.cancel();
}

std::vector<LinkMessages::Refused> LinkSocketServer::addOwnLinks(
    const std::vector<std::string>& texts, ProcessID sender, const Activation& activation)
{
    m_ownSender = sender;
    m_ownActivation = SharedActivation(activation);
    std::vector<LinkMessages::Refused> notLinks;
    for (const auto& text : texts) {
        LinkText::Refusal why = LinkText::Refusal::notALink;
        auto link = LinkText::read(text, &why);
        m_ownLinks.push_back({text, std::move(link), droppedFor(why)});
        if (!m_ownLinks.back().link)
            notLinks.push_back({m_ownLinks.size() - 1, answeredFor(m_ownLinks.back().why)});
    }
    return notLinks;
}

void LinkSocketServer::keepPendingLinksIn(const std::filesystem::path& folder)
{
    m_pending = std::make_shared<PendingLinks>(folder, m_log);
}

std::optional<std::string> LinkSocketServer::identify(ProcessID sender) const
{
    return m_handler && m_handler->identify ? m_handler->identify(sender) : std::nullopt;
}

void LinkSocketServer::install(Handler handler)
{
    if (m_handler)
        return;
    m_handler = std::move(handler);
    takeOverPendingLinks();
    if (!m_ownLinks.empty()) {
        const auto source = identify(m_ownSender);
        for (auto& own : std::exchange(m_ownLinks, {})) {
            if (own.link)
                deliver(
                    {.kind = LinkMessages::Item::Kind::url, .link = {*own.link, m_ownSender, source, m_ownActivation}});
            else if (m_handler->dropped)
                m_handler->dropped({own.text, m_ownSender, source}, own.why);
        }
    }
    if (!m_claim.isValid() || m_finished)
        return;
    listen();
    watchChannel();
    // Connections made before now wait in the backlog; their links are
    // handled once control is back.
    acceptAll(false);
    scheduleHandling();
}

void LinkSocketServer::listen()
{
    m_listening = std::make_unique<QSocketNotifier>(m_claim.listener(), QSocketNotifier::Read);
    connect(m_listening.get(), &QSocketNotifier::activated, this, [this] { acceptAll(); });
}

void LinkSocketServer::watchChannel()
{
    if (!m_fileEvents || m_finished || !m_claim.isValid())
        return;
    const std::string socketName = m_claim.socket().filename().string();
    const std::string lockName = LinkChannel::lockPath({}).filename().string();
    // Only a change of the socket's or the lock's name wakes the program:
    // its own files elsewhere, and connections, are no change here.
    m_channelWatch = m_fileEvents->watchFolder(m_claim.socket().parent_path(),
        FileEvents::written | FileEvents::deleted | FileEvents::renamed,
        [this, socketName, lockName](FileEvents::Events events, const FileEvents::Entries& entries) {
            const bool folderGone = (events & (FileEvents::deleted | FileEvents::renamed)) != 0;
            const bool ours = entries.empty()
                || std::any_of(entries.begin(), entries.end(),
                    [&](const std::string& name) { return name == socketName || name == lockName; });
            if (folderGone || ((events & FileEvents::written) && ours))
                restoreChannel(folderGone);
        });
    if (!m_channelWatch) {
        m_log.error("Can’t watch %{public}s: a link socket removed there would take no more links",
            {m_claim.socket().parent_path().string()});
        return;
    }
    // What went before the watch began has told nothing.
    restoreChannel();
}

void LinkSocketServer::restoreChannel(bool folderGone)
{
    m_retryRestore.cancel();
    if (m_finished || !m_claim.isValid())
        return;
    auto restored = m_claim.restore();
    if (std::holds_alternative<LinkChannel::AnotherInstance>(restored)) {
        m_log.error("Another instance took over the link socket: this one takes no more links");
        m_channelWatch.reset();
        return;
    }
    if (const auto* failure = std::get_if<LinkChannel::Failure>(&restored)) {
        // Once for the whole failure, however many tries it lasts.
        if (!std::exchange(m_restoreFailed, true))
            m_log.error("Can’t put back the link socket: %{public}s; trying again every %d ms",
                {failure->message, std::int64_t(pauseWhenOutOfDescriptors.count())});
        m_retryRestore
            = m_scheduler->after(pauseWhenOutOfDescriptors, [this, folderGone] { restoreChannel(folderGone); });
        return;
    }
    m_restoreFailed = false;
    const auto done = std::get<LinkChannel::Claim::Restored>(restored);
    if (done.lock)
        m_log.notice("The instance lock was removed: it is locked again");
    if (done.replacedListener >= 0) {
        m_log.notice("The link socket was removed: listening again at %{public}s", {m_claim.socket().string()});
        const bool paused = m_listening && !m_listening->isEnabled();
        listen();
        m_listening->setEnabled(!paused);
        // Connections made before the file went wait in the old socket.
        acceptAll(false, done.replacedListener, std::numeric_limits<std::size_t>::max());
        close(done.replacedListener);
    }
    // A folder made again is another folder to watch; one moved away is
    // followed by its watch no longer.
    if (m_channelWatch && (folderGone || !m_channelWatch->isActive()))
        watchChannel();
}

void LinkSocketServer::takeOverPendingLinks()
{
    if (!m_pending)
        return;
    auto left = m_pending->openLeft();
    if (!left)
        return;
    if (!m_executor) {
        const auto entries = PendingLinks::read(*left);
        m_pending->adopt(*left, entries);
        takeOver(entries);
        return;
    }
    // However large the file, the first link of this run does not wait for it.
    auto opened = std::make_shared<PendingLinks::Left>(std::move(*left));
    auto entries = std::make_shared<std::vector<PendingLinks::Entry>>();
    const QPointer<LinkSocketServer> weak(this);
    m_executor->run([opened, entries] { *entries = PendingLinks::read(*opened); },
        [weak, opened, entries] {
            // Quit meanwhile: they wait for the next start, with this run's.
            if (!weak || weak->m_finished)
                return;
            weak->m_pending->adopt(*opened, *entries);
            weak->takeOver(*entries);
        });
}

void LinkSocketServer::takeOver(const std::vector<PendingLinks::Entry>& left)
{
    if (left.empty())
        return;
    const Date now = m_clock->now();
    Request request;
    std::vector<const PendingLinks::Entry*> notOpened;
    std::int64_t asking = 0;
    for (const auto& entry : left) {
        // Answered for within the last minute; a time ahead of now by more
        // than that is no time this program wrote, and as good as old.
        if (!entry.asking && entry.answeredWithin(now, pendingLifetime)) {
            request.items.push_back({.kind = LinkMessages::Item::Kind::url, .link = entry.link, .pendingID = entry.id});
            continue;
        }
        asking += entry.asking ? 1 : 0;
        notOpened.push_back(&entry);
    }
    // One line for them all, however many: an old file may hold hundreds of
    // thousands. The handler journals each link that is not opened.
    m_log.notice("The last run ended before it opened %ld of the links it took: %ld open now; %ld were taken "
                 "longer ago and %ld waited in the picker, and are not opened",
        {std::int64_t(left.size()), std::int64_t(request.items.size()), std::int64_t(notOpened.size()) - asking,
            asking});
    std::vector<std::uint64_t> dropped;
    for (const PendingLinks::Entry* entry : notOpened) {
        if (m_handler->dropped)
            m_handler->dropped(entry->link, entry->asking ? Dropped::inPicker : Dropped::tooLate);
        dropped.push_back(entry->id);
    }
    m_pending->handled(dropped);
    if (request.items.empty())
        return;
    // Answered for before any link of this run.
    m_requests.push_front(std::move(request));
    scheduleHandling();
}

void LinkSocketServer::acceptAll(bool turnHere, int listener, std::size_t most)
{
    if (listener < 0)
        listener = m_claim.listener();
    // What was taken is handled in a turn of its own, unless the backlog
    // was emptied in a turn of the event loop: then every launcher waiting
    // now has its answer, as it would before that turn, and the turn is
    // taken here.
    m_accepting = true;
    bool emptied = false;
    const auto taking = qScopeGuard([&] {
        m_accepting = false;
        if (std::exchange(m_turnWanted, false)) {
            if (emptied && turnHere)
                takeTurn();
            else
                scheduleTurn();
        }
    });
    // Those left in the backlog keep the listening socket readable: they
    // are taken in the next turns.
    for (std::size_t taken = 0; taken < most && !m_finished;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                pauseListening(error);
            emptied = error == EAGAIN || error == EWOULDBLOCK;
            return; // EAGAIN: none left
        }
        ++taken;
        m_outOfDescriptors = false;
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
        connection->serial = ++m_connectionsTaken;
        // The peer is the launcher the app started; the app is its parent,
        // unless the launcher was orphaned on its way: then the launcher
        // carries what tells the app. It waits for our answer, so it is
        // still there to ask. A request read whole here has its sender's
        // app looked up next, from the same readings of its processes.
        const auto readings = LinuxProcesses::keepThreadReadings();
        connection->sender = m_senderOf(ProcessID(peer.pid)).value_or(0);
        Connection* raw = connection.get();
        m_connections.push_back(std::move(connection));
        account(raw);
        // A launcher sends its request as it connects: most are read whole
        // here, and never need watching.
        if (raw->fd >= 0)
            readFrom(raw, true);
    }
}

void LinkSocketServer::watch(Connection* connection)
{
    if (connection->notifier)
        return;
    connection->notifier = std::make_unique<QSocketNotifier>(connection->fd, QSocketNotifier::Read);
    connect(
        connection->notifier.get(), &QSocketNotifier::activated, this, [this, connection] { readFrom(connection); });
    connection->timeout = std::make_unique<QTimer>();
    connection->timeout->setSingleShot(true);
    connect(connection->timeout.get(), &QTimer::timeout, this, [this, connection] { drop(connection); });
    connection->timeout->start(requestTimeout);
}

void LinkSocketServer::pauseListening(int error)
{
    // The connection stays in the backlog, and the listening socket stays
    // readable: watching it now would wake us at once, over and over.
    m_listening->setEnabled(false);
    // Once for the whole shortage, however many tries it lasts.
    if (!m_outOfDescriptors) {
        m_outOfDescriptors = true;
        m_log.error("Cannot take a connection (%{public}s): trying again in %d ms",
            {std::strerror(error), std::int64_t(pauseWhenOutOfDescriptors.count())});
    }
    m_resumeListening = m_scheduler->after(pauseWhenOutOfDescriptors, [this] {
        if (!m_listening)
            return;
        m_listening->setEnabled(true);
        acceptAll();
    });
}

void LinkSocketServer::readFrom(Connection* connection, bool justAccepted)
{
    using Status = LinkMessages::RequestReader::Status;
    std::size_t read = 0;
    while (connection->reader.status() == Status::incomplete) {
        // The rest in a later turn: the socket stays readable.
        if (read >= bytesPerTurn) {
            watch(connection);
            return;
        }
        char buffer[16384];
        const ssize_t count = recv(connection->fd, buffer, sizeof(buffer), 0);
        if (count > 0) {
            read += std::size_t(count);
            connection->reader.feed(std::string_view(buffer, std::size_t(count)));
            account(connection);
            if (connection->fd < 0)
                return; // refused for taking too much
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN && justAccepted) {
            // The launcher writes its request as soon as it is connected,
            // and is often waiting on this processor to do so: it goes
            // first, once, rather than the request waiting for a later turn.
            justAccepted = false;
            sched_yield();
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            watch(connection); // more later
            return;
        }
        drop(connection); // gone before the end of its request
        return;
    }
    if (connection->reader.status() == Status::invalid) {
        m_log.error("Refused a request: %{public}s", {connection->reader.error()});
        answer(connection, LinkMessages::errorAnswer(connection->reader.error()));
        return;
    }
    take(connection);
}

void LinkSocketServer::account(Connection* connection)
{
    const std::size_t held = bytesPerConnection + connection->reader.heldBytes();
    m_heldBytes = m_heldBytes - connection->heldBytes + held;
    connection->heldBytes = held;
    m_heldSinceGiveBack = std::max(m_heldSinceGiveBack, m_heldBytes);
    while (m_heldBytes > maxHeldBytes) {
        const auto largest = std::max_element(m_connections.begin(), m_connections.end(),
            [](const std::unique_ptr<Connection>& a, const std::unique_ptr<Connection>& b) {
                return a->heldBytes < b->heldBytes;
            });
        m_log.error("Refused a request: too many requests at once");
        answer(largest->get(), LinkMessages::errorAnswer("too many requests at once"));
    }
}

void LinkSocketServer::take(Connection* connection)
{
    const std::vector<LinkMessages::Item> items = connection->reader.takeItems();
    const ProcessID sender = connection->sender;
    const SharedActivation activation(connection->reader.activation());

    // Now, while the sender waits for its launcher: it often ends as soon
    // as the launcher does.
    std::optional<std::string> source;
    if (std::any_of(items.begin(), items.end(),
            [](const LinkMessages::Item& item) { return item.kind == LinkMessages::Item::Kind::url; }))
        source = identify(sender);

    auto taken = std::make_shared<Taken>();
    taken->connection = connection->serial;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == LinkMessages::Item::Kind::reopen) {
            taken->request.items.push_back({.kind = LinkMessages::Item::Kind::reopen});
            continue;
        }
        LinkText::Refusal why = LinkText::Refusal::notALink;
        if (auto link = LinkText::read(items[i].text, &why)) {
            taken->links.push_back({std::move(*link), sender, source, activation});
            taken->request.items.push_back({.kind = LinkMessages::Item::Kind::url, .link = taken->links.back()});
            taken->linkPositions.push_back(i);
        } else {
            taken->notLinks.push_back({{items[i].text, sender, source}, droppedFor(why)});
            taken->refused.push_back({i, answeredFor(taken->notLinks.back().second)});
        }
    }
    // Answered in the order they came: one taken later waits for those before.
    m_unanswered.push_back(taken);
    if (taken->links.empty() || !m_handler->canOpen) {
        taken->canOpen = true;
        answerTaken();
        return;
    }
    // Whether the links can open at all, asked once for the request, once
    // the apps are known: told before, a sender would hear its links were
    // taken where none can open. Its launcher waits meanwhile, heard from
    // no more until it is answered.
    if (!m_apps || (m_apps->hasIndex() && !m_apps->readingOwed())) {
        taken->canOpen = m_handler->canOpen();
        answerTaken();
        return;
    }
    if (connection->notifier) {
        connection->notifier->setEnabled(false);
        connection->timeout->stop();
    }
    m_apps->whenRead([weak = QPointer<LinkSocketServer>(this), taken] {
        if (!weak || weak->m_finished)
            return;
        taken->canOpen = weak->m_handler->canOpen();
        weak->answerTaken();
    });
}

void LinkSocketServer::answerTaken()
{
    while (!m_unanswered.empty() && m_unanswered.front()->canOpen) {
        const std::shared_ptr<Taken> taken = m_unanswered.front();
        m_unanswered.pop_front();
        // Taken all the same: the program journals them as not opened,
        // and says why where the user looks.
        if (!*taken->canOpen) {
            for (const std::size_t position : taken->linkPositions)
                taken->refused.push_back({position, LinkMessages::Refused::Why::noBrowser});
            std::sort(taken->refused.begin(), taken->refused.end(),
                [](const LinkMessages::Refused& a, const LinkMessages::Refused& b) { return a.position < b.position; });
        }
        Request& request = taken->request;
        const auto& links = taken->links;

        // Kept before the answer: once the sender is told the links were taken,
        // they are opened, by this run or the next.
        std::vector<std::uint64_t> ids;
        if (m_pending && !links.empty()) {
            bool kept = true;
            for (const auto& entry : m_pending->add(links, m_clock->now(), &kept))
                ids.push_back(entry.id);
            // Said once while it lasts (a full disk would say it for every
            // request), and once it is over.
            if (!kept && !std::exchange(m_notKeeping, true))
                m_log.error("Couldn’t keep the links for the next start in %{public}s; they are opened all the same",
                    {m_pending->file().string()});
            else if (kept && std::exchange(m_notKeeping, false))
                m_log.notice("Keeping the links for the next start again in %{public}s", {m_pending->file().string()});
            std::size_t next = 0;
            for (auto& item : request.items) {
                if (item.kind == LinkMessages::Item::Kind::url)
                    item.pendingID = ids[next++];
            }
        }

        // The launcher waits for this answer alone, so its wait does not grow
        // with the number of links. One that is gone by now has told its sender
        // the links were not taken: they are not.
        const auto waiting = std::find_if(m_connections.begin(), m_connections.end(),
            [&](const std::unique_ptr<Connection>& held) { return held->serial == taken->connection; });
        if (waiting == m_connections.end() || !answer(waiting->get(), LinkMessages::refusedAnswer(taken->refused))) {
            m_log.error("Dropped a request whose sender stopped waiting for the answer");
            if (m_pending)
                m_pending->handled(ids);
            continue;
        }
        if (m_handler->dropped) {
            for (const auto& [link, why] : taken->notLinks)
                m_handler->dropped(link, why);
        }
        if (!request.items.empty())
            m_requests.push_back(std::move(request));
        scheduleHandling();
    }
}

bool LinkSocketServer::answer(Connection* connection, std::string_view text)
{
    if (connection->fd < 0)
        return false;
    // A short line into an empty socket buffer: one send takes it all,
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
    if (connection->notifier) {
        connection->notifier->setEnabled(false);
        connection->timeout->stop();
    }
    close(std::exchange(connection->fd, -1));
    // What its request took goes now; its notifier or timer may be the one
    // calling: they go once control is back.
    connection->reader = {};
    m_heldBytes -= std::exchange(connection->heldBytes, 0);
    m_closing.push_back(std::move(*found));
    m_connections.erase(found);
    scheduleTurn();

    if (m_connections.empty() && m_heldSinceGiveBack >= giveBackAfterHolding && !m_giveBack.isActive()) {
        m_giveBack = m_scheduler->after(giveBackPause, [this] {
            m_heldSinceGiveBack = m_heldBytes;
            HeapMemory::giveBack();
        });
    }
}

void LinkSocketServer::scheduleHandling()
{
    // One item per turn of the event loop: connections are taken and
    // answered in between.
    if (!m_requests.empty() && !m_finished)
        scheduleTurn();
}

void LinkSocketServer::scheduleTurn()
{
    if (m_turnScheduled)
        return;
    if (m_accepting) {
        m_turnWanted = true;
        return;
    }
    m_turnScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_turnScheduled = false;
        takeTurn();
    });
}

void LinkSocketServer::takeTurn()
{
    m_closing.clear();
    handleNext();
}

void LinkSocketServer::handleNext()
{
    // A handler running an event loop of its own gets no second item
    // before it returns: items are handled one after the other, in order.
    // The links of one request are handed on in one go, as many as one
    // turn takes; the next request waits for the next turn.
    bool sameRequest = true;
    for (std::size_t handed = 0; sameRequest && handed < itemsPerTurn && !m_handling && !m_finished; ++handed) {
        const auto item = next(&sameRequest);
        if (!item)
            break;
        deliver(*item);
    }
    scheduleHandling();
}

std::optional<LinkSocketServer::Queued> LinkSocketServer::next(bool* sameRequest)
{
    if (sameRequest)
        *sameRequest = false;
    if (m_requests.empty())
        return std::nullopt;
    Request& request = m_requests.front();
    Queued item = std::move(request.items.front());
    request.items.pop_front();
    if (request.items.empty()) {
        m_requests.pop_front();
    } else if (++request.handledThisTurn >= itemsPerTurn && m_requests.size() > 1) {
        request.handledThisTurn = 0;
        m_requests.push_back(std::move(request));
        m_requests.pop_front();
    } else if (sameRequest) {
        *sameRequest = true;
    }
    return item;
}

void LinkSocketServer::deliver(const Queued& item)
{
    m_handling = true;
    switch (item.kind) {
    case LinkMessages::Item::Kind::url:
        if (m_handler->getURL)
            m_handler->getURL(item.link, fateOf(item.pendingID));
        else if (item.pendingID && m_pending)
            m_pending->handled({*item.pendingID});
        break;
    case LinkMessages::Item::Kind::reopen:
        if (m_handler->reopen)
            m_handler->reopen();
        break;
    }
    m_handling = false;
}

IncomingLinks::Fate LinkSocketServer::fateOf(const std::optional<std::uint64_t>& pendingID)
{
    if (!pendingID || !m_pending)
        return {};
    // One line the moment it is told, on whichever thread tells it, so that
    // a process that dies right after leaves the link to the next start
    // only when it was not seen through.
    return Fate([pending = m_pending, id = *pendingID](Fate::Event event) {
        switch (event) {
        case Fate::Event::asking:
            pending->asking(id);
            return;
        case Fate::Event::settled:
            pending->handled({id});
            return;
        }
    });
}

void LinkSocketServer::finish(std::chrono::steady_clock::time_point deadline)
{
    if (m_finished)
        return;
    m_finished = true;
    // Later launchers wait for the lock, and so for the next instance.
    m_resumeListening.cancel();
    m_retryRestore.cancel();
    m_channelWatch.reset();
    m_listening.reset();
    m_claim.stopListening();
    // A launcher cut off in the middle of its request, or before its
    // answer, says so to its sender.
    m_unanswered.clear();
    while (!m_connections.empty())
        drop(m_connections.front().get());
    if (!m_handler)
        return;

    std::size_t left = 0;
    while (const auto item = next()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            left += item->kind == LinkMessages::Item::Kind::url ? 1 : 0;
            continue;
        }
        // Nothing is shown any more.
        if (item->kind == LinkMessages::Item::Kind::url)
            deliver(*item);
    }
    if (left > 0)
        m_log.error("Quit with %ld links not opened yet: the next start opens them", {std::int64_t(left)});
}

} // namespace quarn
