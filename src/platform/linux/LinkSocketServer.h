#pragma once

// The running instance's end of the link socket (LinkChannel.h): takes
// connections only from processes of our own user (SO_PEERCRED), reads each
// request (LinkMessages.h) and answers as soon as the whole request is read,
// however many links it carries. Only once the answer is out are its items
// queued, behind those of earlier requests, so a launcher that gave up
// waiting has not had its links opened behind its back. The queue is handed
// to the handler one item per turn of the event loop, in order, with the
// sender taken as the connecting process's parent (the app that asked to
// open the link, read from /proc, never from the message); other requests
// are read and answered in between. A reopen is handed on as it is.

#include "platform/IncomingLinks.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/linux/LinkChannel.h"
#include "platform/linux/LinkMessages.h"

#include <QObject>

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace quarn {

class LinkSocketServer : public QObject, public IncomingLinks {
    Q_OBJECT

public:
    // A connection that has not sent a whole request by then is dropped.
    static constexpr std::chrono::milliseconds requestTimeout{10000};
    // When the process is out of file descriptors, connections wait in the
    // backlog this long before the next try, rather than the listening
    // socket waking us again at once, for ever.
    static constexpr std::chrono::milliseconds pauseWhenOutOfDescriptors{1000};

    // Listens on the claimed socket; connections wait until install().
    explicit LinkSocketServer(LinkChannel::Claim claim, Log* log = nullptr, QObject* parent = nullptr);
    ~LinkSocketServer() override;

    // The links this process was started with, sent by `sender`: handed to
    // the handler first when it is installed.
    void addOwnLinks(const std::vector<std::string>& texts, ProcessID sender);

    // Only processes of this user may send (ours by default).
    void setPeerUID(uid_t uid) { m_peerUID = uid; }
    // How a sender's parent is found (from /proc by default).
    void setParentLookup(std::function<std::optional<ProcessID>(ProcessID)> lookup) { m_parentOf = std::move(lookup); }
    // What times the pause when descriptors run out (Qt's timers by default).
    void setScheduler(Scheduler* scheduler) { m_scheduler = scheduler; }

    void install(Handler handler) override;

private:
    struct Connection;

    struct Queued {
        LinkMessages::Item item;
        ProcessID sender = 0;
    };

    void acceptAll();
    void pauseListening(int error);
    void readFrom(Connection* connection);
    bool answer(Connection* connection, std::string_view text);
    void drop(Connection* connection);
    void scheduleHandling();
    void handleNext();

    LinkChannel::Claim m_claim;
    Logger m_log;
    uid_t m_peerUID;
    std::function<std::optional<ProcessID>(ProcessID)> m_parentOf;
    std::optional<Handler> m_handler;
    std::vector<std::pair<std::string, ProcessID>> m_ownLinks;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler* m_scheduler;
    Scheduler::Handle m_resumeListening;
    std::unique_ptr<QSocketNotifier> m_listening;
    std::deque<Queued> m_queue;
    bool m_handling = false;
    bool m_handlingScheduled = false;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<std::unique_ptr<Connection>> m_closing;
};

} // namespace quarn
