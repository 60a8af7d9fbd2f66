#pragma once

// The one application model: the rules in use, whether the program is the
// default browser, the installed browsers and their profiles, the problems,
// the counts and the recent links. Views read its state, redraw on its
// signals and change things only through its operations. Main thread only;
// exactly one per run.

#include "app/Journal.h"
#include "app/Launcher.h"
#include "app/Problems.h"
#include "app/RulesStore.h"
#include "app/SettingsPage.h"
#include "app/TargetTexts.h"
#include "app/Updater.h"
#include "app/Windows.h"
#include "core/Browsers.h"
#include "core/Calendar.h"
#include "core/Date.h"
#include "core/ImportMatcher.h"
#include "core/LinkCounts.h"
#include "core/Router.h"
#include "core/RulesFile.h"
#include "core/Url.h"
#include "platform/Clock.h"
#include "platform/IncomingLinks.h"
#include "platform/Keyboard.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/ProgramFolders.h"
#include "platform/Scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarn {

// An installed app that opens https links.
struct BrowserApp {
    std::string id; // bundle identifier
    std::string name; // display name with every ".app" taken out
    std::string url; // the bundle's location
    std::string version; // CFBundleShortVersionString, "" when it has none
    // Its desktop entry says it is a web browser (BundleInfo::webBrowser).
    bool webBrowser = false;

    // Whether it is a web browser rather than an app that takes web links:
    // a browser whose profiles the program reads, the system's browser, or
    // one whose desktop entry says so.
    bool isWebBrowser() const;

    bool operator==(const BrowserApp&) const = default;
};

// An imported rules file waiting for the user's choices for what this
// machine lacks.
struct PendingImport {
    std::string id; // a new UUID text
    RulesFile file;
    std::vector<ImportGap> gaps; // never empty

    bool operator==(const PendingImport&) const = default;
};

// One handled link, as the menu-bar extra lists it.
struct RecentLink {
    std::string id; // a new UUID text
    Date at;
    Source source;
    Url url; // as the router gave it: unwrapped and cleaned
    Target target; // the routed target, or the picked one after a pick
    Decision::Reason reason;
    bool picked = false;
    // Known not to have opened, and why: the picker was closed without a
    // choice, or a later link's picker took its place first, no app took it (the last resort neither), or no web
    // browser is installed. None while it is on its way or once it opened.
    enum class NotOpened { pickerClosed, pickerReplaced, nothingTookIt, noBrowser };
    std::optional<NotOpened> notOpened{};

    bool operator==(const RecentLink&) const = default;
};

class AppModel : public QObject {
    Q_OBJECT

public:
    // Keeps `platform`'s services, the launcher, the notifier and the
    // windows without owning them. Reads no file and starts nothing. The
    // platform must have a clock, a scheduler, file events, defaults and apps.
    AppModel(const Platform& platform, const Launcher& launcher, Notifier& notifier = Notifier::shared(),
        Windows& windows = Windows::shared(), QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // The running model, set by start(); none before, and once it is gone.
    static AppModel* current();

    // Published state. Each change is announced by its own signal and by changed().
    const RulesFile& rules() const { return m_rules; }
    const std::optional<std::string>& rulesError() const { return m_rulesError; }
    bool isDefault() const { return m_isDefault; }
    std::int64_t linksToday() const { return m_linksToday; }
    // Profiles of the installed known browsers whose stores could be read, by browser.
    const ProfilesByBrowser& profiles() const { return m_profiles; }
    // Sorted by name.
    const std::vector<BrowserApp>& browsers() const { return m_browsers; }
    // The browser the system browser's stand-in stands for (standsFor), as
    // last seen once the browsers are listed; none while it stands for none.
    // It changes with the installed apps and with the desktop's default
    // browser from before, and each change is told as one of the browsers,
    // so that whatever names or draws the stand-in follows.
    const std::optional<std::string>& systemBrowser() const { return m_systemBrowser; }
    bool opensAtLogin() const { return m_opensAtLogin; }
    SettingsPage settingsPage() const { return m_settingsPage; }
    void setSettingsPage(SettingsPage page);
    const std::optional<std::string>& focusRuleID() const { return m_focusRuleID; }
    void setFocusRuleID(std::optional<std::string> id);
    // Each problem at most once, in the order they arose.
    const std::vector<Problem>& problems() const { return m_problems; }
    // Newest first, at most 50.
    const std::vector<RecentLink>& recentLinks() const { return m_recentLinks; }
    const LinkCounts& counts() const { return m_counts; }
    const std::optional<PendingImport>& pendingImport() const { return m_pendingImport; }
    void setPendingImport(std::optional<PendingImport> pending);

    // When start() lists the browsers and their profiles: at once, or left
    // for readBrowsersLeft(), so that the links the program was started with
    // wait for no more than the apps they go to. Until then browsers() and
    // profiles() are empty; the picker reads them before it shows.
    enum class BrowsersListed { atStart, later };
    // Launch-time setup: becomes the current model, starts the notifier,
    // loads and watches the rules, checks the default browser, lists the
    // browsers and their profiles (as `listed` says), reads counts.json and
    // starts following wake-ups and application switches. Called once.
    void start(BrowsersListed listed = BrowsersListed::atStart);
    // Lists the browsers and their profiles if start() left them for later.
    void readBrowsersLeft();

    // Loads rules.json; on an error keeps the last good rules and raises the
    // rules-file problem.
    void reloadRules();
    // Tests whether links come here; raises or clears the not-default problem
    // (notifying only when the program was the default at the previous check).
    void checkDefault();
    // Lists the installed apps that open https links, then their profiles.
    void refreshBrowsers();
    // Reads the profiles of the installed known browsers.
    void refreshProfiles();
    // The app at `location`; none when it has no bundle identifier or is
    // this program (`ownID`).
    std::optional<BrowserApp> browserApp(const std::string& location, const std::optional<std::string>& ownID) const;

    // Holds `problem` once (journaling it when new, unless it is that the
    // journal cannot be written) and, when `notify` is set, asks the
    // notifier to post it, held before or not.
    void addProblem(const Problem& problem, bool notify);
    void clearProblems(const ProblemSelector& selector);

    // The link pipeline: every link the program receives, from its arrival
    // to a browser.

    // Takes one link: decides where it goes, journals and logs it, lists it
    // among the recent links, and then hands it to the picker or counts it
    // and starts opening it. The get-URL handler and open() call it. `fate`
    // hears when the link waits in the picker and when it is settled:
    // opened, not opened for good (journaled), or the picker closed
    // without a choice. `activation` goes with the link to the browser it
    // opens in (Launcher::openURLs).
    void handle(const Url& url, const Source& from, IncomingLinks::Fate fate = {}, SharedActivation activation = {});
    // False only when it is known now that no link taken could open: none
    // of the apps a link may go to (the system browser, the fallback, the
    // targets of the rules, the apps the loop guard sends back to) is
    // installed. True while the apps are not read yet, or owed a reading.
    bool canOpenLinks() const;
    // The picker trigger holds for a routed link (never for a paused or
    // loop-guarded one), with the modifier keys held now or those given.
    bool shouldShowPicker(const Decision& decision) const;
    bool shouldShowPicker(const Decision& decision, ModifierFlags held) const;
    // The position of the rule that took the link; none for the other reasons.
    static std::optional<int> ruleIndex(const Decision& decision);
    // Removes the last `count` recent links.
    void trimRecentLinks(std::size_t count);
    // A remembered pick becomes a rule for the link's host (without "www.")
    // from `source`, just above the rule at `position`, at the end without one.
    void learnRule(
        const std::string& source, const std::string& host, const Target& target, std::optional<int> position);
    // The Picker page's try-out: the picker for the program's web site.
    void tryPicker();
    // Opens a recent link again in `target`; nothing is counted or journaled.
    void reopen(const RecentLink& link, const Target& target);
    // Puts a rule for the recent link's source and host first and shows it
    // on the rules page.
    void makeRule(const RecentLink& link);
    // A link opened from inside the program: web links go through the rules
    // of the current model, others to the system's app for their scheme.
    static void open(const Url& url);

    // Gets the decision's link into a browser: a profile launch first, then
    // the profile-failure preference for a routed link (`source` given), the
    // app itself, and when that fails the fallback and then Safari, the last
    // resort: its failure is journaled and logged as the link not opened,
    // and the recent link `recentID`, if any, marked so.
    // Returns at once; the rest follows on the main thread as the launches
    // answer, and `fate` hears of the end. Each browser start hands on
    // `activation`, as Launcher::openURLs does.
    // `openedThere` runs once the decision's target (with or without its
    // profile) has the link.
    void openDecision(const Decision& decision, const std::optional<Source>& source, IncomingLinks::Fate fate = {},
        SharedActivation activation = {}, const std::string& recentID = {}, std::function<void()> openedThere = {});
    // The profile launch (or new-window launch) of a known browser, waiting at
    // most 10 s; `completion` gets true when it opened the link, and
    // `opened` is settled as soon as it has (Launcher::launch).
    void openWithProfile(const Decision& decision, std::function<void(bool)> completion,
        IncomingLinks::Fate opened = {}, SharedActivation activation = {});
    // The links of one go (a request's, as handle() takes them one after
    // the other, or those a picker answers at once) that go to one browser
    // target taking several links start together, in the order they came:
    // they are held from the first until the go is over, at the next turn
    // of the event loop, or until openGathered() is called.
    void openGathered();

    // "detailedLog" is on, or on for a day that has not ended.
    bool isDetailedLogOn() const;
    // Writes the text `make` gives as a detail line; `make` runs only while
    // detailed logging is on.
    void logDetail(const std::function<std::string()>& make) const;
    void logIncomingEvent(std::int32_t pid, const std::optional<std::string>& source) const;
    std::string logMatchDetail(Date date) const;
    // The open command without its last argument, the link.
    void logOpenCommand(const std::vector<std::string>& arguments) const;
    // The machine's time zone for counting links. Looking it up costs a link
    // more than the rest of its counting: it is looked up again once a
    // second has passed, so a burst of links shares one look.
    const Calendar& linkCalendar();
    // Counts a link in today's total, starting again on a new day of
    // `calendar`.
    void countToday(Date date, const Calendar& calendar);
    // Counts a routed link for its rule (or the fallback) and schedules the
    // save of the counts; paused and loop-guarded links are not counted.
    void countLink(const Decision& decision, Date date, const Calendar& calendar);

    // The updater's idle test: no link for over 60 s, no picker on screen,
    // the program not active.
    bool isIdle() const;

    // counts.json in the program's state folder.
    const std::filesystem::path& countsURL() const;
    // The journal in the program's state folder, made on first use. While
    // it cannot be written for longer than journalTroubleShownAfter, that is
    // a problem (not notified: links still open as the rules say).
    Journal& journal() const;
    static constexpr Scheduler::Duration journalTroubleShownAfter = std::chrono::minutes(1);
    // The updater, made on first use with isIdle as its idle test.
    Updater& updater();

    // Rules edits. Each one changes a copy of the rules and, only when the
    // copy differs from them, publishes it and saves it to rules.json. While
    // rules.json has an error every edit is refused with a logged error, so a
    // hand edit that does not load is never overwritten by the last good rules.

    // Inserts `rule` at `at`, or at the end when `at` is none or past the
    // end; a negative position counts as the start.
    void insertRule(Rule rule, std::optional<int> at);
    void prependRule(Rule rule);
    void appendRule(Rule rule);
    void replaceRules(RulesFile file);
    // Copies of `rules` at the end, each with a new id.
    void appendRulesWithNewIDs(const std::vector<Rule>& rules);
    void setCleanLinks(bool on);
    // Changes the first rule with this id; none with it: no change.
    void updateRule(const std::string& id, const std::function<void(Rule&)>& change);
    // Moves the first rule with this id so that it ends at index `to`; no
    // change when there is none or `to` is not an index of the rules.
    void moveRule(const std::string& id, int to);
    // Removes every rule with this id.
    void deleteRule(const std::string& id);
    // Any change to the whole file, such as a new fallback.
    void editRules(const std::function<void(RulesFile&)>& change);
    // Appends a rule for any link from any app to the fallback; its id, also
    // when the edit was refused.
    std::string addRule();
    // A copy of the first rule with this id right after it; the copy's id
    // (also when the edit was refused), none when there is no such rule.
    std::optional<std::string> duplicateRule(const std::string& id);
    // Starter rules, each given a new id; an empty list does nothing.
    void addRules(const std::vector<Rule>& rules);

    // Saves the rules in use to a file the user chooses ("quarn-rules.json").
    void exportRules();
    // Reads a rules file the user chooses. Without anything missing on this
    // machine it replaces the rules at once; otherwise it becomes the pending
    // import. The message for the user when the file cannot be used.
    std::optional<std::string> importRules();
    // Ends the pending import with the user's choices for what is missing.
    void applyImport(const PendingImport& pending, const ImportChoices& choices);
    // The installed apps of the known-app tables, the site apps included.
    std::set<std::string> installedKnownAppIDs() const;

    // Settings actions.

    // Pauses routing for `interval`, or until resume() when none is given.
    void pause(std::optional<Seconds> interval);
    void resume();
    // Routing is paused at `at`: until resumed, or `at` lies before the end
    // of a timed pause.
    bool isPaused(Date at) const;
    // Writes the counts to counts.json; failures are dropped.
    void saveCounts();
    void armCountsSave(Scheduler::Duration delay);
    // (Re)starts the delay after which the counts are saved; link counting
    // calls it after each counted link.
    void scheduleCountsSave();
    // At quit: saves the counts at once when a save was scheduled in this run.
    void flushCounts();
    // Removes the journal and empties the counts, in memory and in counts.json.
    void clearHistory();
    // Asks to become the default browser, then checks the default again and
    // calls `answered`, if any, once that check is in. Returns at once.
    void makeDefault(std::function<void()> answered = nullptr);
    // Starts at login or not; opensAtLogin shows the real state afterwards.
    void setOpensAtLogin(bool on);
    // Shows rules.json in the file manager.
    void revealRulesFile();
    // Shows the journal in the file manager.
    void revealJournal();
    // Opens the system settings pane for the desktop, the Dock and the default browser.
    void openDesktopSettings();

    RulesStore& store() { return m_store; }
    const RulesStore& store() const { return m_store; }
    const Platform& platform() const { return m_platform; }
    const Launcher& launcher() const { return *m_launcher; }
    Notifier& notifier() const { return *m_notifier; }
    Windows& windows() const { return *m_windows; }

    // Texts shared by every view.

    // The app's name, then " · " and the profile's label when a profile is
    // named. The system browser's stand-in reads "System browser · " and
    // the name of the browser it stands for.
    std::string targetLabel(const Target& target) const;
    // Without a profile: "Last used profile" for an installed browser,
    // "Not installed" for an app that is not ("None is installed" for the
    // system browser), else "Opens in the app". With one: its name in the
    // browser's list, else the profile identifier itself.
    std::string profileLabel(const std::string& app, const std::optional<std::string>& profile) const;
    // What a rule's "From" choice offers: any app and the rules' sources
    // (and `including`), the apps running now, the known apps on this machine.
    std::vector<SourceSection> sourceSections(const std::optional<std::string>& including) const;
    // The items of sourceSections, in order, as one list.
    std::vector<std::string> sourceChoices(const std::optional<std::string>& including) const;
    // The links that went to `target`: the counts of the rules that open it
    // (disabled ones too), and the fallback's when it is the fallback; the
    // links of the system browser's stand-in with the browser it stood for
    // when each was counted (LinkCounts::linksTo).
    std::int64_t count(const Target& target, const LinkCounts::Table& counts) const;

signals:
    // Any published value changed.
    void changed();
    void rulesChanged();
    void rulesErrorChanged();
    void isDefaultChanged();
    void linksTodayChanged();
    void profilesChanged();
    void browsersChanged();
    void opensAtLoginChanged();
    void settingsPageChanged();
    void focusRuleIDChanged();
    void problemsChanged();
    void recentLinksChanged();
    void countsChanged();
    void pendingImportChanged();

private:
    friend const std::vector<std::string>& knownAppsOnThisMac(const AppModel& model);

    template <typename T> void publish(T& field, T value, void (AppModel::*signal)())
    {
        field = std::move(value);
        emit(this->*signal)();
        emit changed();
    }

    void setRules(RulesFile rules);
    void setRulesError(std::optional<std::string> error);
    void setIsDefault(bool isDefault);
    void setProfiles(ProfilesByBrowser profiles);
    void setBrowsers(std::vector<BrowserApp> browsers);
    // Looks again which browser the stand-in stands for; true when that changed.
    bool noteSystemBrowser();
    void setCounts(LinkCounts counts);
    void readCounts();
    void observeSystem();

    // The link pipeline's own steps.
    void pickerFinished(const std::optional<Target>& target, bool remember, const std::string& recentID,
        const Source& source, const Decision& decision, Date at, const IncomingLinks::Fate& fate,
        const SharedActivation& activation);
    void openWithApp(const Decision& decision, const IncomingLinks::Fate& fate, const SharedActivation& activation,
        const std::string& recentID, const std::function<void()>& openedThere = {});
    void openFallback(const Decision& decision, const IncomingLinks::Fate& fate, const SharedActivation& activation,
        const std::string& recentID);
    // Safari, the last resort, did not take the link either.
    void lastResortFailed(const Url& url, const std::string& recentID);
    // The link the routing sent to `decision`'s target opened in `opened`
    // instead (the fallback or the last resort): the journal says so with
    // `text`, and its recent link and its count go with the browser that
    // opened it.
    void openedInstead(
        const Decision& decision, const Target& opened, const std::string& recentID, const std::string& text);
    // A picker for a later link took the place of the one the link with
    // this recent id waited in.
    void pickerReplaced(const std::string& recentID);
    // The recent link with this id, while listed, did not open.
    void markNotOpened(const std::string& recentID, RecentLink::NotOpened why);
    // From now until the go is over, links to a browser target that takes
    // several are held to start together (openGathered()).
    void gatherOpens();
    // Whether a link for `app` is held now to start with others.
    bool holdsFor(const std::string& app) const;
    void profileLaunchFailed(const Target& target, const std::string& reason);
    void profileLaunchSucceeded(const Decision& decision);
    void setRecentLinks(std::vector<RecentLink> links);

    Platform m_platform;
    const Launcher* m_launcher;
    Notifier* m_notifier;
    Windows* m_windows;

    RulesFile m_rules;
    std::optional<std::string> m_rulesError;
    bool m_isDefault = false;
    std::int64_t m_linksToday = 0;
    Date m_countedDay; // the day linksToday counts
    std::optional<Calendar> m_linkCalendar;
    Clock::Monotonic m_linkCalendarAt{}; // when it was looked up
    ProfilesByBrowser m_profiles;
    std::vector<BrowserApp> m_browsers;
    bool m_browsersLeft = false; // start() left them for readBrowsersLeft()
    bool m_browsersListed = false; // refreshBrowsers() has run
    std::optional<std::string> m_systemBrowser;
    bool m_opensAtLogin = false;
    SettingsPage m_settingsPage = SettingsPage::rules;
    std::optional<Date> m_lastLinkAt; // none: the distant past
    std::optional<std::string> m_focusRuleID;
    std::vector<Problem> m_problems;
    std::vector<RecentLink> m_recentLinks;
    LinkCounts m_counts;
    std::optional<Scheduler::Handle> m_countsSave;
    Clock::Monotonic m_countsDue{}; // when the waiting save is due
    mutable std::optional<std::filesystem::path> m_countsURL;
    Logger m_log;
    ProgramFolders m_folders;
    RulesStore m_store;
    mutable std::unique_ptr<Journal> m_journal;
    Scheduler::Handle m_journalTrouble; // shows the journal's failure once it has lasted
    std::unique_ptr<Updater> m_updater;
    std::optional<PendingImport> m_pendingImport;
    std::vector<RecentOpen> m_recent; // the loop guard's memory
    LinkBatcher m_batcher;
    // The links held by gatherOpens(): those handed to an app, and those
    // launched through the open command (a profile, a new window).
    struct HeldHanding {
        std::string app;
        bool activates = false;
        Launcher::Told told = Launcher::Told::always;
        SharedActivation activation;
        Launcher::Handing link;
    };
    struct HeldLaunch {
        std::vector<std::string> arguments; // the link last
        std::function<void(std::optional<std::int32_t>)> completion;
        IncomingLinks::Fate opened;
        SharedActivation activation;
    };
    bool m_gathering = false;
    Scheduler::Handle m_goOver;
    // Of the apps asked about in this go, which take several links.
    mutable std::map<std::string, bool> m_takesSeveral;
    std::vector<HeldHanding> m_heldHandings;
    std::vector<HeldLaunch> m_heldLaunches;
    std::vector<QMetaObject::Connection> m_observers;
    mutable std::optional<std::vector<std::string>> m_knownAppsOnThisMac;

    static QPointer<AppModel> s_current;
};

} // namespace quarn
