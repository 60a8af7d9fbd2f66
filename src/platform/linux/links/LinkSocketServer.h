#pragma once

// The running instance's end of the link socket (LinkChannel.h): takes
// connections only from processes of our own user (SO_PEERCRED) and reads
// each request (LinkMessages.h). The sender is the connecting process's
// parent (the app that asked to open the links, read from /proc, never from
// the message), or the launcher itself where a double fork orphaned it
// (LinuxProcesses::senderOf). Once the whole request is in, and before the
// launcher is answered, while the sender still waits for it: the handler names the
// sender's app, each text is read as a link (LinkText.h), the handler tells
// whether links can open at all (once the apps are read: the launcher, and
// those after it, wait for that), and the links are kept where a next start
// finds them (PendingLinks.h). Then the answer goes out, naming the texts
// that are no links and the links that cannot open, however many links the
// request carries. Only once it is out are the request's items queued, so a
// launcher that gave up waiting has not had its links opened behind its
// back. Queued items are handed to the handler one per turn of the event
// loop, each request's in order, the requests taking turns so that a large
// one holds up no other for long; other requests are read and answered in
// between. A reopen is handed on as it is. Each link stays kept until the
// handler tells it settled (IncomingLinks::Fate), so that a process that
// dies leaves the next start only the links it had not seen through.

#include "platform/Clock.h"
#include "platform/Executor.h"
#include "platform/FileEvents.h"
#include "platform/IncomingLinks.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/linux/links/LinkChannel.h"
#include "platform/linux/links/LinkMessages.h"
#include "platform/linux/links/PendingLinks.h"

#include <QObject>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace quarn {

class Apps;

class LinkSocketServer : public QObject, public IncomingLinks {
    Q_OBJECT

public:
    // A connection that has not sent a whole request by then is dropped.
    static constexpr std::chrono::milliseconds requestTimeout{10000};
    // When the process is out of file descriptors, connections wait in the
    // backlog this long before the next try, rather than the listening
    // socket waking us again at once, for ever.
    static constexpr std::chrono::milliseconds pauseWhenOutOfDescriptors{1000};
    // Links a run answered for but could not open are opened by the next
    // start when it comes within this time; later ones would surprise the user.
    static constexpr std::chrono::seconds pendingLifetime{60};
    // How many items of one request are handled before the next request's
    // turn, all in one turn of the event loop: a batch of links sent at once
    // stays together, and those for one browser can start together.
    static constexpr std::size_t itemsPerTurn = 64;
    // How much is read from one connection, and how many connections are
    // taken, in one turn of the event loop: the rest waits for the next
    // turn, so that however many senders flood the socket, the links taken
    // already are handed on and other senders are read in between.
    static constexpr std::size_t bytesPerTurn = 64 << 10;
    static constexpr std::size_t connectionsPerTurn = 32;
    // The memory all requests being read may take together (their items,
    // texts and lines, and an estimate for each connection itself). Beyond
    // it, the one that takes the most is refused: a flood of large requests
    // is, rather than a sender of a few links.
    static constexpr std::size_t maxHeldBytes = 16 << 20;
    static constexpr std::size_t bytesPerConnection = 1 << 10;
    // Once the connections are all gone after requests took at least
    // giveBackAfterHolding together, the memory they freed goes back to the
    // system after this pause: the C library would keep it for as long as
    // the program runs. At most once a pause, however often connections
    // come and go meanwhile.
    static constexpr std::size_t giveBackAfterHolding = 1 << 20;
    static constexpr std::chrono::milliseconds giveBackPause{1000};

    // Listens on the claimed socket; connections wait until install().
    explicit LinkSocketServer(LinkChannel::Claim claim, Log* log = nullptr, QObject* parent = nullptr);
    ~LinkSocketServer() override;

    // The links this process was started with, sent by `sender`, with the
    // activation of this start: handed to the handler first when it is
    // installed. The texts that cannot be read as links, or not as links a
    // browser can be started with; the handler learns of them as dropped.
    std::vector<LinkMessages::Refused> addOwnLinks(
        const std::vector<std::string>& texts, ProcessID sender, const Activation& activation = {});

    // Keeps the links answered for in the program's folder `folder` until
    // they are settled, and takes over what an earlier run left there when
    // installed: its links within pendingLifetime are queued before any
    // other request once the file is read; one whose picker was asking, or
    // older, is dropped. Without it links are kept in memory only.
    void keepPendingLinksIn(const std::filesystem::path& folder);
    // Where the file an earlier run left is read, off the main thread, so
    // that no new link waits for it. Without one it is read when installed.
    void setExecutor(Executor* executor) { m_executor = executor; }
    // The wall clock that dates kept links (the system's by default).
    void setClock(const Clock* clock) { m_clock = clock; }
    // Only processes of this user may send (ours by default).
    void setPeerUID(uid_t uid) { m_peerUID = uid; }
    // How the sender is told from the connecting launcher
    // (LinuxProcesses::senderOf by default).
    void setSenderLookup(std::function<std::optional<ProcessID>(ProcessID)> lookup) { m_senderOf = std::move(lookup); }
    // What times the pause when descriptors run out (Qt's timers by default).
    void setScheduler(Scheduler* scheduler) { m_scheduler = scheduler; }
    // Watches the channel's folder with `events` while listening, and puts
    // back what someone removes of it: the socket file, listening anew, the
    // lock, the folder itself (LinkChannel::Claim::restore). Without it a
    // socket file that goes takes every later link with it.
    void setFileEvents(FileEvents* events) { m_fileEvents = events; }
    // The apps whose reading a request with links waits for before the
    // handler is asked whether they can open (Apps::whenRead): its answer
    // is known only once there is an index of them, not owed a reading.
    // Without them, it is asked at once.
    void setApps(Apps* apps) { m_apps = apps; }

    void install(Handler handler) override;
    void finish(std::chrono::steady_clock::time_point deadline) override;

private:
    struct Connection;

    struct Queued {
        LinkMessages::Item::Kind kind = LinkMessages::Item::Kind::url;
        Link link{};
        std::optional<std::uint64_t> pendingID{};
    };
    // The items of one request not handed on yet.
    struct Request {
        std::deque<Queued> items;
        std::size_t handledThisTurn = 0;
    };
    // A request read whole, waiting to be told whether its links can open
    // before its launcher is answered.
    struct Taken {
        std::uint64_t connection = 0; // its serial
        Request request{};
        std::vector<Link> links{};
        std::vector<std::size_t> linkPositions{};
        std::vector<std::pair<Link, Dropped>> notLinks{};
        std::vector<LinkMessages::Refused> refused{};
        std::optional<bool> canOpen{};
    };
    struct OwnLink {
        std::string text;
        std::optional<std::string> link; // none when the text is no link
        Dropped why = Dropped::notALink; // when it is none
    };

    void takeOverPendingLinks();
    // Queues what an earlier run left, first; drops what is not to be opened.
    void takeOver(const std::vector<PendingLinks::Entry>& left);
    // `turnHere` when called by the event loop: the next item may be
    // handled before it returns. From `listener` (the claim's by default),
    // at most `most` connections.
    void acceptAll(bool turnHere = true, int listener = -1, std::size_t most = connectionsPerTurn);
    void listen();
    void watchChannel();
    // `folderGone`: the folder watched was removed or moved.
    void restoreChannel(bool folderGone = false);
    void pauseListening(int error);
    // Reads what the connection has sent; `justAccepted` for its first read.
    void readFrom(Connection* connection, bool justAccepted = false);
    // Watches a connection whose request is not all there yet, for the
    // rest and for the time it takes.
    void watch(Connection* connection);
    // Counts what the connection's request takes now, refusing requests
    // while they take too much together.
    void account(Connection* connection);
    void take(Connection* connection);
    // Answers the requests taken whose turn it is, in their order, and
    // queues their items.
    void answerTaken();
    bool answer(Connection* connection, std::string_view text);
    void drop(Connection* connection);
    void scheduleHandling();
    // One turn of the event loop later: what was dropped goes, and the next
    // item is handled. While connections are being taken, once they are all
    // taken and answered instead.
    void scheduleTurn();
    void takeTurn();
    void handleNext();
    // The next item in turn; none when nothing waits. `sameRequest` says
    // whether the item after it is of the same request, in this request's
    // turn.
    std::optional<Queued> next(bool* sameRequest = nullptr);
    void deliver(const Queued& item);
    // What the handler tells of a kept link goes into its file.
    IncomingLinks::Fate fateOf(const std::optional<std::uint64_t>& pendingID);
    std::optional<std::string> identify(ProcessID sender) const;

    LinkChannel::Claim m_claim;
    Logger m_log;
    uid_t m_peerUID;
    std::function<std::optional<ProcessID>(ProcessID)> m_senderOf;
    std::optional<Handler> m_handler;
    std::vector<OwnLink> m_ownLinks;
    ProcessID m_ownSender = 0;
    SharedActivation m_ownActivation;
    // Shared with the fates of the links it keeps, which may be settled on
    // another thread.
    std::shared_ptr<PendingLinks> m_pending;
    bool m_notKeeping = false; // the latest links could not be kept
    Executor* m_executor = nullptr;
    std::unique_ptr<Clock> m_ownClock;
    const Clock* m_clock;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler* m_scheduler;
    Scheduler::Handle m_resumeListening;
    FileEvents* m_fileEvents = nullptr;
    Apps* m_apps = nullptr;
    std::unique_ptr<FileEvents::Watch> m_channelWatch;
    Scheduler::Handle m_retryRestore;
    bool m_restoreFailed = false; // the current failure is logged already
    bool m_outOfDescriptors = false; // the current shortage is logged already
    std::unique_ptr<QSocketNotifier> m_listening;
    std::deque<Request> m_requests;
    std::deque<std::shared_ptr<Taken>> m_unanswered;
    std::uint64_t m_connectionsTaken = 0;
    bool m_handling = false;
    bool m_turnScheduled = false;
    bool m_accepting = false; // in acceptAll()
    bool m_turnWanted = false; // by what acceptAll() took
    bool m_finished = false;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<std::unique_ptr<Connection>> m_closing;
    std::size_t m_heldBytes = 0; // what the connections' requests take together
    std::size_t m_heldSinceGiveBack = 0; // the most they took since memory was last given back
    Scheduler::Handle m_giveBack;
};

} // namespace quarn
