#include "app/SourceApp.h"

#include "core/AppBundle.h"
#include "platform/Apps.h"
#include "platform/MainBundle.h"
#include "platform/Platform.h"

#include <set>
#include <vector>

namespace quarn {
namespace {

// The sender's own lookup is the first pass; each later pass is one ancestor.
constexpr int walkPasses = 8;

// The app's identifier, that of the outermost bundle around it.
std::optional<std::string> outermostID(const Platform& platform, const RunningApplication& app)
{
    if (const auto outer = AppBundle::outermost(app.bundleLocation); outer && *outer != app.bundleLocation) {
        if (const auto bundle = platform.apps->bundleAt(*outer); bundle && bundle->identifier)
            return bundle->identifier;
    }
    return app.bundleIdentifier;
}

// The evidence one link's sender leaves, read in the order sourceApp gives.
class Sender {
public:
    Sender(const Platform& platform, ProcessID pid)
        : m_platform(platform)
        , m_pid(pid)
        , m_ownID(platform.mainBundle ? platform.mainBundle->identifier : std::nullopt)
    {
    }

    std::optional<std::string> app()
    {
        // The process and its ancestors. Where a process of this program was
        // orphaned, its parent adopted it and says nothing of the sender.
        bool cut = false;
        bool passedSender = false; // beyond the first process not of this program
        ProcessID current = m_pid;
        for (int passes = 0; current >= 2;) {
            // A chain that goes on with no app near: whatever started it is
            // too far from the link to be its source.
            if (passes == walkPasses)
                return std::nullopt;
            m_chain.push_back(current);
            const auto id = bundleID(m_platform, current);
            const bool ours = isOurs(id);
            if (!ours) {
                if (id)
                    return id;
                ++passes;
            }
            const auto parent = parentPID(m_platform, current);
            if (!parent) {
                cut = !passedSender; // the sender is gone
                break;
            }
            if (*parent == current)
                break;
            if (ours ? adopted(current, *parent) : orphaned(current, *parent)) {
                cut = true;
                break;
            }
            passedSender = passedSender || !ours;
            current = *parent;
        }

        if (auto id = launched())
            return id;
        if (auto id = unit())
            return id;
        // The chain was cut (a double fork orphaned the launcher): what
        // started it shares its process group and session. A whole chain
        // with no app in it has said all there is; the rest of its group
        // and session is no nearer, and reading every process for each
        // link would cost what the link costs ten times over.
        if (!cut)
            return std::nullopt;
        if (auto id = groupOrSession())
            return id;
        return frontmostAppID(m_platform);
    }

private:
    bool isOurs(const std::optional<std::string>& id) const { return id && m_ownID && *id == *m_ownID; }

    // Whether `parent` adopted `pid` rather than started it: process 1
    // adopts every orphan, and a subreaper (the user's service manager)
    // those below it, from sessions other than its own.
    bool adopted(ProcessID pid, ProcessID parent) const
    {
        if (parent < 2)
            return true;
        const auto own = m_platform.processes->sessionOf(pid);
        const auto parents = m_platform.processes->sessionOf(parent);
        return own && parents && own->session != parents->session;
    }

    // Whether `parent` only adopted `pid`, a process not of this program,
    // whose real parent ended: a process starts in its parent's session,
    // so one in a session of another, which it does not lead, lost the one
    // that started it. Detached starts do this (a double fork whose middle
    // process makes a session), handing a link on through an opener. One
    // that leads its own session was started so, as the service manager
    // starts its services: its parent is the one that started it.
    bool orphaned(ProcessID pid, ProcessID parent) const
    {
        const auto own = m_platform.processes->sessionOf(pid);
        if (!own || own->session == pid)
            return false;
        if (parent < 2)
            return own->session > 1;
        const auto parents = m_platform.processes->sessionOf(parent);
        return parents && parents->session != own->session;
    }

    // The app of `pid` or of its nearest ancestor at most 7 levels up,
    // processes of this program passed over, among the desktop's menu apps.
    std::optional<std::string> menuAppAbove(ProcessID pid)
    {
        ProcessID current = pid;
        for (int passes = 0; passes < walkPasses && current >= 2;) {
            const auto id = bundleID(m_platform, current);
            if (!isOurs(id)) {
                if (id && onMenus(*id))
                    return id;
                ++passes;
            }
            const auto parent = parentPID(m_platform, current);
            if (!parent || *parent == current)
                break;
            current = *parent;
        }
        return std::nullopt;
    }

    std::optional<std::string> launched() const
    {
        const auto app = m_platform.processes->launchedApplication(m_pid);
        const auto id = app ? outermostID(m_platform, *app) : std::nullopt;
        return isOurs(id) ? std::nullopt : id;
    }

    // The nearest process of the chain whose unit is an app's but ours.
    std::optional<std::string> unit() const
    {
        for (const auto pid : m_chain) {
            const auto app = m_platform.processes->scopeApplication(pid);
            if (const auto id = app ? outermostID(m_platform, *app) : std::nullopt; id && !isOurs(id))
                return id;
        }
        return std::nullopt;
    }

    std::optional<std::string> groupOrSession()
    {
        const Processes& processes = *m_platform.processes;
        const auto session = processes.sessionOf(m_pid);
        if (!session)
            return std::nullopt;
        const auto live = [&](ProcessID pid) { return pid >= 2 && pid != m_pid && processes.sessionOf(pid); };
        if (live(session->group)) {
            if (auto id = menuAppAbove(session->group))
                return id;
        }
        std::set<std::string> apps;
        for (const auto member : processes.groupMembers(session->group)) {
            if (member == m_pid)
                continue;
            if (const auto id = bundleID(m_platform, member); id && !isOurs(id) && onMenus(*id))
                apps.insert(*id);
        }
        if (apps.size() == 1)
            return *apps.begin();
        if (session->session != session->group && live(session->session))
            return menuAppAbove(session->session);
        return std::nullopt;
    }

    bool onMenus(const std::string& id)
    {
        if (!m_menus) {
            m_menus.emplace();
            if (m_platform.apps) {
                for (auto& app : m_platform.apps->installedAppNames())
                    m_menus->insert(std::move(app.identifier));
            }
        }
        return m_menus->contains(id);
    }

    const Platform& m_platform;
    ProcessID m_pid;
    std::optional<std::string> m_ownID;
    std::vector<ProcessID> m_chain; // the processes the first walk passed
    std::optional<std::set<std::string>> m_menus;
};

} // namespace

std::optional<std::string> sourceApp(const Platform& platform, ProcessID pid)
{
    if (pid <= 1)
        return frontmostAppID(platform);
    // The walk asks of a process several times (its unit, its parent):
    // each of its files is read once.
    const auto readings = platform.processes->keepReadings();
    return Sender(platform, pid).app();
}

std::optional<std::string> bundleID(const Platform& platform, ProcessID pid)
{
    const auto app = platform.processes->runningApplication(pid);
    return app ? outermostID(platform, *app) : std::nullopt;
}

std::optional<ProcessID> parentPID(const Platform& platform, ProcessID pid)
{
    return platform.processes->parentPID(pid);
}

std::optional<std::string> frontmostAppID(const Platform& platform)
{
    const auto app = platform.processes->frontmostApplication();
    if (!app || !app->bundleIdentifier)
        return std::nullopt;
    if (platform.mainBundle && platform.mainBundle->identifier == app->bundleIdentifier)
        return std::nullopt;
    return app->bundleIdentifier;
}

bool isFrontmost(const Platform& platform, const std::string& source)
{
    const auto app = platform.processes->frontmostApplication();
    // Named as the sender's process is, or as the frontmost app is where the
    // sender's own chain told nothing.
    return app && (app->bundleIdentifier == source || outermostID(platform, *app) == source);
}

} // namespace quarn
