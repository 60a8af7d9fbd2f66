// Getting a decided link into a browser: the profile launch through the open
// command, the profile-failure preference, the app itself, and the fallback
// and Safari when the app does not take the link, and the links of one go
// that start a browser taking several together. Each step continues in the
// answer of the one before, on the main thread, and only while the model
// exists; the link's fate hears of the step that ends it.

#include "app/AppModel.h"

#include "app/AppLookup.h"
#include "app/Preferences.h"
#include "core/LogEntry.h"
#include "core/ProfileLaunch.h"
#include "platform/Apps.h"
#include "platform/Clock.h"
#include "platform/MainBundle.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace quarn {

namespace {

// How long a profile launch may take before it counts as failed; the
// command itself is left running.
constexpr Scheduler::Duration launchTimeout = std::chrono::seconds(10);

} // namespace

void AppModel::openDecision(const Decision& decision, const std::optional<Source>& source, IncomingLinks::Fate fate,
    SharedActivation activation, const std::string& recentID, std::function<void()> openedThere)
{
    m_recent.push_back(RecentOpen{.app = decision.target.app, .at = m_platform.clock->now()});
    // Each attempt is noted as a recent open with its time; canOpenLinks later looks through these
    // apps for one that is still installed.
    const QPointer<AppModel> weak(this);
    // The profile step answers true only when the open command exits with status 0. It answers
    // false when there is neither a profile nor a new window, when the app isn't found, or when
    // the plan is missing, refused or names a gone profile; that false leads on to the preference
    // or to the app.
    const auto answered = [weak, decision, source, fate, activation, recentID, openedThere](bool opened) {
        // The fate is settled on success even when the model is already gone. On a failure the
        // fate is left to the step that follows.
        if (opened)
            fate.settled();
        if (opened && openedThere && weak)
            openedThere();
        if (!weak || opened)
            return;
        AppModel& model = *weak;
        // Only a link straight from the routing follows the preference: a
        // pick, a re-open or a try-out opens the browser without the profile.
        if (source && decision.target.profile) {
            // The preference is read at the moment of the failure, so a change applies to the next
            // failed link.
            switch (ProfileFailure::read(*model.m_platform.defaults).value) {
            case ProfileFailure::picker:
                if (Windows::Picker* picker = model.m_windows->picker) {
                    model.m_log.notice("Profile can't be used; asking with the picker");
                    // The link is marked as waiting on the user before the picker shows, so its
                    // fate knows it hasn't stalled.
                    fate.asking();
                    model.readBrowsersLeft();
                    picker->show(model, decision.url, source->bundleID(), decision.target, ruleIndex(decision),
                        Windows::Picker::profileFailureBatch,
                        Windows::Picker::Completion(
                            [weak, decision, fate, activation, recentID](std::optional<Target> chosen, bool) {
                                // Closing the picker without a choice settles the fate before the
                                // model check, so the link hears of its end even if the model is
                                // gone.
                                if (!chosen)
                                    fate.settled();
                                if (!weak)
                                    return;
                                if (!chosen) {
                                    weak->markNotOpened(recentID, RecentLink::NotOpened::pickerClosed);
                                    return;
                                }
                                // The chosen target replaces only the target, keeping the link's
                                // URL and other settings. No source is passed, so a profile
                                // failure on the choice goes to the app rather than back to the
                                // picker.
                                Decision picked = decision;
                                picked.target = *chosen;
                                weak->openDecision(picked, std::nullopt, fate, activation, recentID);
                            },
                            [weak, fate, recentID] {
                                fate.settled();
                                if (weak)
                                    weak->markNotOpened(recentID, RecentLink::NotOpened::pickerReplaced);
                            }));
                    return;
                }
                break; // no picker to ask: the browser opens without the profile
            case ProfileFailure::anyway:
                break;
            case ProfileFailure::fallback: {
                model.m_log.notice("Profile can't be used; opening the fallback");
                Decision fallback = decision;
                // Passing no source means a profile failure on the fallback opens the fallback
                // browser without its profile, instead of repeating the fallback.
                fallback.target = model.m_rules.fallback;
                // Where it opens is where it went, as for a browser that is gone.
                const auto openedInFallback = [weak, decision, fallback = fallback.target, recentID] {
                    if (weak) {
                        weak->openedInstead(decision, fallback, recentID,
                            loggedTarget(weak->m_platform, decision.target)
                                + " couldn’t open the link; opened in the fallback "
                                + loggedTarget(weak->m_platform, fallback));
                    }
                };
                model.openDecision(fallback, std::nullopt, fate, activation, recentID, openedInFallback);
                return;
            }
            }
        }
        // Reached under anyway, when no picker exists, or when the preference does not apply. The
        // browser gets the link without its profile, and openedThere carries on to the app step.
        model.openWithApp(decision, fate, activation, recentID, openedThere);
    };
    // The profile launch is always tried first; the app step only follows its false answer.
    openWithProfile(decision, answered, fate, activation);
}

void AppModel::openWithApp(const Decision& decision, const IncomingLinks::Fate& fate,
    const SharedActivation& activation, const std::string& recentID, const std::function<void()>& openedThere)
{
    // This matches a browserGone problem raised earlier for this same app. Once the app takes a
    // link, such a problem is out of date.
    const auto saidGone = [app = decision.target.app](const Problem& problem) {
        return problem.kind == Problem::Kind::browserGone && problem.value == app;
    };
    const QPointer<AppModel> weak(this);
    // A refusal goes to the fallback, where the fate is settled later. A success clears the gone
    // problem for this app and reports where the link opened.
    const auto answered = [weak, decision, fate, activation, saidGone, recentID, openedThere](bool handed) {
        if (handed)
            fate.settled();
        if (!weak)
            return;
        if (!handed) {
            weak->openFallback(decision, fate, activation, recentID);
            return;
        }
        weak->clearProblems(ProblemSelector::matching(saidGone));
        if (openedThere)
            openedThere();
    };
    // A link the app took has something to say here only when the app was
    // said to be gone, or where it opened is to be told.
    const bool gone = std::any_of(m_problems.begin(), m_problems.end(), saidGone);
    // When no success has to be heard, the launcher is asked only for refusals.
    const Launcher::Told told = gone || openedThere ? Launcher::Told::always : Launcher::Told::refusals;
    // While a gathering is open and the app takes several links, the link waits in m_heldHandings
    // for openGathered to hand it with others.
    if (holdsFor(decision.target.app)) {
        m_heldHandings.push_back(HeldHanding{.app = decision.target.app,
            .activates = decision.bringForward,
            .told = told,
            .activation = activation,
            .link = {decision.url, answered, fate}});
        return;
    }
    m_launcher->openURLs(decision.url, decision.target.app, decision.bringForward, answered, fate, activation, told);
}

void AppModel::gatherOpens()
{
    // One zero-delay call serves every link that arrives before it runs. Later calls only join the
    // gathering.
    if (m_gathering)
        return;
    m_gathering = true;
    const QPointer<AppModel> weak(this);
    // The handle is kept so that openGathered, if called directly, cancels the pending call.
    m_goOver = m_platform.scheduler->after(Scheduler::Duration(0), [weak] {
        if (weak)
            weak->openGathered();
    });
}

bool AppModel::holdsFor(const std::string& app) const
{
    // Until the apps are first read a lookup waits for the reading: the
    // main thread never does, and the links start one by one as before.
    if (!m_gathering || !m_platform.apps || !m_platform.apps->hasIndex())
        return false;
    // The answer is cached for the length of a gathering, because openGathered clears the cache.
    // An app with no bundle is cached as false.
    if (const auto known = m_takesSeveral.find(app); known != m_takesSeveral.end())
        return known->second;
    const auto bundle = m_platform.apps->appWithBundleID(app);
    return m_takesSeveral[app] = bundle && bundle->takesSeveral;
}

void AppModel::openGathered()
{
    // The gathering is closed first, so holdsFor answers false and opens started after this point
    // go out at once.
    m_gathering = false;
    m_goOver.cancel();
    m_takesSeveral.clear();

    // Each app, brought forward or not, gets its links in one start.
    auto handings = std::exchange(m_heldHandings, {});
    // Handings are grouped by app and by whether they bring it forward, in order of first
    // appearance. For example, A-forward, B, A-forward, A-behind gives three starts: A-forward
    // with links 0 and 2, B with 1, and A-behind with 3.
    std::vector<bool> handed(handings.size(), false);
    for (std::size_t i = 0; i < handings.size(); ++i) {
        if (handed[i])
            continue;
        const HeldHanding& first = handings[i];
        std::vector<Launcher::Handing> links;
        Launcher::Told told = Launcher::Told::refusals;
        for (std::size_t j = i; j < handings.size(); ++j) {
            if (handed[j] || handings[j].app != first.app || handings[j].activates != first.activates)
                continue;
            handed[j] = true;
            // If any handing in a group needs its success heard, the whole group is told of
            // successes too.
            if (handings[j].told == Launcher::Told::always)
                told = Launcher::Told::always;
            links.push_back(std::move(handings[j].link));
        }
        // The group's start uses the activation of its first handing.
        m_launcher->openURLs(std::move(links), first.app, first.activates, first.activation, told);
    }

    // Launches that differ only in their link (the last argument) are one
    // launch with all their links.
    auto launches = std::exchange(m_heldLaunches, {});
    std::vector<std::vector<std::string>> options;
    for (const auto& launch : launches)
        options.emplace_back(launch.arguments.begin(), launch.arguments.end() - 1);
    std::vector<bool> launched(launches.size(), false);
    for (std::size_t i = 0; i < launches.size(); ++i) {
        if (launched[i])
            continue;
        const auto& same = options[i];
        std::vector<std::string> links;
        std::vector<std::function<void(std::optional<std::int32_t>)>> completions;
        std::vector<IncomingLinks::Fate> fates;
        for (std::size_t j = i; j < launches.size(); ++j) {
            if (launched[j] || options[j] != same)
                continue;
            launched[j] = true;
            links.push_back(launches[j].arguments.back());
            completions.push_back(std::move(launches[j].completion));
            fates.push_back(std::move(launches[j].opened));
        }
        // One fate stands for the whole group and passes each event on to every link's own fate.
        const IncomingLinks::Fate opened([fates](IncomingLinks::Fate::Event event) {
            for (const auto& fate : fates)
                event == IncomingLinks::Fate::Event::settled ? fate.settled() : fate.asking();
        });
        m_launcher->launch(
            ProfileLaunch::joined(same, links), launchTimeout,
            [completions = std::move(completions)](std::optional<std::int32_t> status) {
                for (const auto& completion : completions)
                    completion(status);
            },
            opened, launches[i].activation);
    }
}

void AppModel::openFallback(const Decision& decision, const IncomingLinks::Fate& fate,
    const SharedActivation& activation, const std::string& recentID)
{
    const std::string& app = decision.target.app;
    // An installed app that refused the link is not gone.
    if (!appURL(m_platform, app))
        addProblem(Problem::browserGone(app), true);
    const Target fallback = m_rules.fallback;
    m_recent.push_back(RecentOpen{.app = fallback.app, .at = m_platform.clock->now()});
    m_log.error("%{public}s couldn’t open the link; trying the fallback %{public}s",
        {loggedApp(m_platform, app), loggedApp(m_platform, fallback.app)});
    const QPointer<AppModel> weak(this);
    const auto answered = [weak, decision, fallback, fate, activation, recentID](bool handed) {
        if (handed)
            fate.settled();
        if (!weak)
            return;
        AppModel& model = *weak;
        const std::string fallbackApp = loggedApp(model.m_platform, fallback.app);
        if (handed) {
            model.openedInstead(decision, fallback, recentID,
                loggedApp(model.m_platform, decision.target.app) + " couldn’t open the link; opened in the fallback "
                    + fallbackApp);
            return;
        }
        // When the fallback already is Safari there is nowhere left to go, so the link is recorded
        // as not opened and its fate settled.
        if (fallback == Target::safari()) {
            model.lastResortFailed(decision.url, recentID);
            fate.settled();
            return;
        }
        const std::string safari = Target::safari().app;
        model.m_recent.push_back(RecentOpen{.app = safari, .at = model.m_platform.clock->now()});
        // The last resort: a failure here has nowhere left to go.
        const auto lastAnswered = [weak, decision, fallbackApp, fate, recentID](bool taken) {
            if (weak && taken) {
                weak->openedInstead(decision, Target::safari(), recentID,
                    fallbackApp + " couldn’t open the link either; opened in "
                        + loggedApp(weak->m_platform, Target::safari().app) + ", the last resort");
            } else if (weak) {
                weak->lastResortFailed(decision.url, recentID);
            }
            fate.settled();
        };
        model.m_launcher->openURLs(decision.url, safari, true, lastAnswered, fate, activation);
    };
    // The fallback and Safari are always brought forward, whatever the decision asked.
    m_launcher->openURLs(decision.url, fallback.app, true, answered, fate, activation);
}

bool AppModel::canOpenLinks() const
{
    const Apps* apps = m_platform.apps;
    // Until the apps are read, or while a reading is owed, the answer is yes rather than a lookup
    // that would wait.
    if (!apps || !apps->hasIndex() || apps->readingOwed())
        return true;
    // A link is never handed to this program itself.
    const auto* main = m_platform.mainBundle;
    const auto installed = [&](const std::string& app) {
        return !(main && main->identifier == app) && appURL(m_platform, app).has_value();
    };
    // The system browser's stand-in costs the most to look up: last.
    const std::string& safari = Target::safari().app;
    const auto other = [&](const std::string& app) { return app != safari && installed(app); };
    if (other(m_rules.fallback.app))
        return true;
    for (const auto& rule : m_rules.rules) {
        if (rule.enabled && other(rule.open.app))
            return true;
    }
    return std::any_of(m_recent.begin(), m_recent.end(), [&](const RecentOpen& open) { return other(open.app); })
        || installed(safari);
}

void AppModel::lastResortFailed(const Url& url, const std::string& recentID)
{
    const std::string safari = Target::safari().app;
    const bool anyBrowser = appURL(m_platform, safari).has_value();
    markNotOpened(recentID, anyBrowser ? RecentLink::NotOpened::nothingTookIt : RecentLink::NotOpened::noBrowser);
    // The system browser's stand-in is whichever browser is installed: none is.
    const std::string reason = anyBrowser
        ? standsFor(m_platform, safari).value_or(safari) + ", the last resort, couldn’t open it either"
        : "there is no browser to open it in";
    // An empty host is treated the same as no host.
    const std::optional<std::string> host = url.host && !url.host->empty() ? url.host : std::nullopt;
    std::string path = url.path;
    // The query goes into the journal only when detailed logging is on.
    if (const auto query = url.queryText(); query && isDetailedLogOn())
        path += "?" + *query;
    journal().append(
        LogEntry{.t = m_platform.clock->now(), .text = "Link not opened: " + reason, .host = host, .path = path});
    m_log.error("Link not opened: %{public}s: %{public}s%{private}s", {reason, host.value_or(""), url.path});
}

void AppModel::openWithProfile(const Decision& decision, std::function<void(bool)> completion,
    IncomingLinks::Fate opened, SharedActivation activation)
{
    const Target& target = decision.target;
    // With neither a profile nor a new window there is nothing for the open command to do, so the
    // answer is false at once.
    if (!target.profile && !decision.newWindow) {
        completion(false);
        return;
    }
    const auto location = appURL(m_platform, target.app);
    if (!location) {
        completion(false);
        return;
    }
    const auto plan = ProfileLaunch::plan(
        decision.url, target, *location, decision.newWindow, decision.bringForward, ProfileLaunch::userFolders());
    // A plan that can't be made fails quietly, raising no problem, unlike refused and
    // profileMissing.
    if (!plan) {
        completion(false);
        return;
    }
    switch (plan->kind) {
    case ProfileLaunch::Plan::Kind::refused:
        profileLaunchFailed(target, plan->reason);
        completion(false);
        return;
    case ProfileLaunch::Plan::Kind::profileMissing:
        refreshProfiles(); // the lists no longer match the stores
        profileLaunchFailed(target, "the profile is gone");
        completion(false);
        return;
    case ProfileLaunch::Plan::Kind::open:
        break;
    }
    logOpenCommand(plan->arguments);
    const QPointer<AppModel> weak(this);
    // Only exit status 0 counts as opened. Any other status, or none within launchTimeout, is a
    // failure; for example, status 1 gives "it exited with 1".
    auto launched = [weak, decision, completion = std::move(completion)](std::optional<std::int32_t> status) {
        if (!weak)
            return;
        if (status == 0) {
            weak->profileLaunchSucceeded(decision);
            completion(true);
            return;
        }
        weak->profileLaunchFailed(
            decision.target, status ? "it exited with " + std::to_string(*status) : "it didn’t answer");
        completion(false);
    };
    // Held profile launches are joined later by openGathered when their arguments match except for
    // the link.
    if (holdsFor(target.app)) {
        m_heldLaunches.push_back(HeldLaunch{.arguments = plan->arguments,
            .completion = std::move(launched),
            .opened = std::move(opened),
            .activation = std::move(activation)});
        return;
    }
    m_launcher->launch(plan->arguments, launchTimeout, std::move(launched), opened, std::move(activation));
}

void AppModel::profileLaunchFailed(const Target& target, const std::string& reason)
{
    // This raises a profileFailed problem for the app; the next profile launch that succeeds
    // clears every profile failure.
    addProblem(Problem::profileFailed(target.app), true);
    journal().append(LogEntry{.t = m_platform.clock->now(), .text = "Couldn’t open the profile: " + reason});
    m_log.error("Couldn’t open the profile (%{public}s); %{public}s opens without it",
        {reason, loggedApp(m_platform, target.app)});
}

void AppModel::profileLaunchSucceeded(const Decision& decision)
{
    const Target& target = decision.target;
    clearProblems(ProblemSelector::profileFailures());
    journal().append(LogEntry{
        .t = m_platform.clock->now(),
        .text = target.profile ? "Opened with the profile" : "Opened in a new window",
    });
    m_log.notice("Opened with the profile: %{public}s %{public}s%{public}s",
        {loggedApp(m_platform, target.app), target.profile.value_or(""), decision.newWindow ? ", new window" : ""});
}

} // namespace quarn
