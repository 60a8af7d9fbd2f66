#include "app/AppModel.h"

#include "app/AppLookup.h"
#include "core/Calendar.h"
#include "core/Collation.h"
#include "core/ProfileLaunch.h"
#include "platform/Apps.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/LoginItem.h"
#include "platform/MainBundle.h"
#include "platform/SystemEvents.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>

namespace quarn {

namespace {

namespace fs = std::filesystem;

// The address that stands for every web link when asking which apps open
// them: a documentation domain, as in the default-browser test.
constexpr const char* sampleWebAddress = "https://example.com";

constexpr const char* wasDefaultKey = "wasDefault";

// Longer than this without a link counts as idle.
constexpr std::chrono::seconds idleAfter{60};

std::optional<std::string> ownBundleID(const Platform& platform)
{
    return platform.mainBundle ? platform.mainBundle->identifier : std::nullopt;
}

std::string withoutAppSuffixes(std::string name)
{
    for (auto at = name.find(".app"); at != std::string::npos; at = name.find(".app", at))
        name.erase(at, 4);
    return name;
}

} // namespace

bool BrowserApp::isWebBrowser() const
{
    return webBrowser || Browsers::known().contains(id) || id == Target::safari().app;
}

QPointer<AppModel> AppModel::s_current;

AppModel::AppModel(
    const Platform& platform, const Launcher& launcher, Notifier& notifier, Windows& windows, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_launcher(&launcher)
    , m_notifier(&notifier)
    , m_windows(&windows)
    , m_opensAtLogin(platform.loginItem && platform.loginItem->isEnabled())
    , m_log(platform.log, "routing")
    , m_folders(ProgramFolders::of(ownBundleID(platform).value_or("")))
    , m_store(m_folders.config, *platform.fileEvents, *platform.scheduler, platform.executor, platform.log)
{
    const Date now = m_platform.clock->now();
    m_countedDay = Calendar::current().startOfDay(now).value_or(now);
}

AppModel::~AppModel() = default;

AppModel* AppModel::current()
{
    return s_current.data();
}

void AppModel::setSettingsPage(SettingsPage page)
{
    publish(m_settingsPage, page, &AppModel::settingsPageChanged);
}

void AppModel::setFocusRuleID(std::optional<std::string> id)
{
    publish(m_focusRuleID, std::move(id), &AppModel::focusRuleIDChanged);
}

void AppModel::setPendingImport(std::optional<PendingImport> pending)
{
    publish(m_pendingImport, std::move(pending), &AppModel::pendingImportChanged);
}

void AppModel::setRules(RulesFile rules)
{
    publish(m_rules, std::move(rules), &AppModel::rulesChanged);
}

void AppModel::setRulesError(std::optional<std::string> error)
{
    publish(m_rulesError, std::move(error), &AppModel::rulesErrorChanged);
}

void AppModel::setIsDefault(bool isDefault)
{
    publish(m_isDefault, isDefault, &AppModel::isDefaultChanged);
}

void AppModel::setProfiles(ProfilesByBrowser profiles)
{
    publish(m_profiles, std::move(profiles), &AppModel::profilesChanged);
}

void AppModel::setBrowsers(std::vector<BrowserApp> browsers)
{
    publish(m_browsers, std::move(browsers), &AppModel::browsersChanged);
}

bool AppModel::noteSystemBrowser()
{
    auto now = standsFor(m_platform, Target::safari().app);
    if (now == m_systemBrowser)
        return false;
    m_systemBrowser = std::move(now);
    return true;
}

void AppModel::setCounts(LinkCounts counts)
{
    publish(m_counts, std::move(counts), &AppModel::countsChanged);
}

void AppModel::start(BrowsersListed listed)
{
    s_current = this;
    // The journal and the counts are written only into a folder that is
    // there: made first, at every start, owner only as they are.
    FileIO::makePrivateFolder(m_folders.state);
    m_notifier->start();
    const QPointer<AppModel> weak(this);
    m_notifier->onOpen = [weak](SettingsPage page) {
        if (weak && weak->m_windows->settings)
            weak->m_windows->settings->show(*weak, page);
    };
    m_store.onChange = [weak] {
        if (weak)
            weak->reloadRules();
    };
    reloadRules();
    m_store.watch();
    checkDefault();
    if (listed == BrowsersListed::atStart)
        refreshBrowsers();
    else
        m_browsersLeft = true;
    readCounts();
    observeSystem();
}

void AppModel::readCounts()
{
    const auto bytes = FileIO::readAll(countsURL(), m_platform.log);
    if (!bytes)
        return;
    if (auto counts = LinkCounts::decode(*bytes))
        setCounts(std::move(*counts));
}

void AppModel::observeSystem()
{
    // An app installed or removed may be a browser.
    if (m_platform.apps)
        m_observers.push_back(
            connect(m_platform.apps, &Apps::installedAppsChanged, this, [this] { refreshBrowsers(); }));
    SystemEvents* events = m_platform.systemEvents;
    if (!events)
        return;
    // Connected with the model as context, so they end with the model; the
    // notifier's status is refreshed on activation even then.
    m_observers.push_back(connect(events, &SystemEvents::didWake, this, [this] {
        checkDefault();
        refreshProfiles();
    }));
    const QPointer<AppModel> weak(this);
    Notifier* notifier = m_notifier;
    m_observers.push_back(connect(events, &SystemEvents::applicationDidBecomeActive, notifier, [weak, notifier] {
        if (weak)
            weak->checkDefault();
        notifier->refreshStatus();
    }));
    m_observers.push_back(
        connect(events, &SystemEvents::otherApplicationDidActivate, this, [this] { checkDefault(); }));
    m_observers.push_back(connect(events, &SystemEvents::defaultApplicationsChanged, this, [this] { checkDefault(); }));
}

void AppModel::reloadRules()
{
    auto loaded = m_store.load();
    if (loaded) {
        setRules(std::move(loaded).value());
        setRulesError(std::nullopt);
        clearProblems(ProblemSelector::rulesErrors());
        m_log.notice("Rules loaded: %{public}ld", {m_rules.rules.size()});
        return;
    }
    const RulesFileError& error = loaded.error();
    std::string text = "rules.json: ";
    std::string problemText;
    if (error.line) {
        text += "line " + std::to_string(*error.line) + ", ";
        problemText = "Line " + std::to_string(*error.line) + ": ";
    }
    text += error.message;
    problemText += error.message;
    setRulesError(text);
    addProblem(Problem::rulesError(problemText), true);
    m_log.error("Rules not loaded: %{public}s", {m_rulesError.value_or("")});
}

void AppModel::checkDefault()
{
    UserDefaults* defaults = m_platform.defaults;
    const bool wasDefault = defaults->flag(wasDefaultKey);
    setIsDefault(m_launcher->isDefaultBrowser());
    defaults->set(wasDefaultKey, m_isDefault);
    // Making this program the default notes the desktop's browser from
    // before, which the system browser's stand-in stands for. Not before the
    // browsers are listed: the first links wait for no list of apps.
    if (m_browsersListed && noteSystemBrowser()) {
        emit browsersChanged();
        emit changed();
    }
    if (!m_isDefault)
        addProblem(Problem::notDefault(), wasDefault);
    else
        clearProblems(ProblemSelector::notDefault());
}

void AppModel::readBrowsersLeft()
{
    if (m_browsersLeft)
        refreshBrowsers();
}

void AppModel::refreshBrowsers()
{
    m_browsersLeft = false;
    const auto sample = Url::parse(sampleWebAddress);
    if (!sample)
        return;
    const auto ownID = ownBundleID(m_platform);
    std::vector<BrowserApp> found;
    std::set<std::string> seen;
    for (const auto& app : m_platform.apps->appsForScheme(sample->lowercaseScheme())) {
        auto browser = browserApp(app.location, ownID);
        if (!browser || !seen.insert(browser->id).second)
            continue;
        // What the desktop's entry says of the app comes with the answer.
        browser->webBrowser = browser->webBrowser || app.webBrowser;
        found.push_back(std::move(*browser));
    }
    const Collation::LocalizedStandard order;
    std::stable_sort(found.begin(), found.end(),
        [&](const BrowserApp& a, const BrowserApp& b) { return order.compare(a.name, b.name) < 0; });
    m_browsersListed = true;
    noteSystemBrowser();
    setBrowsers(std::move(found));
    clearProblems(ProblemSelector::browsersBack());
    refreshProfiles();
}

std::optional<BrowserApp> AppModel::browserApp(
    const std::string& location, const std::optional<std::string>& ownID) const
{
    const auto bundle = m_platform.apps->bundleAt(location);
    if (!bundle || !bundle->identifier)
        return std::nullopt;
    if (ownID && *ownID == *bundle->identifier)
        return std::nullopt;
    return BrowserApp{
        .id = *bundle->identifier,
        .name = withoutAppSuffixes(bundle->displayName),
        .url = location,
        .version = bundle->shortVersion.value_or(""),
        .webBrowser = bundle->webBrowser,
    };
}

void AppModel::refreshProfiles()
{
    std::vector<const BrowserInfo*> installed;
    // The Firefox family's installations share a store but each opens its
    // own default profile: each is keyed by the folder its program is in.
    std::map<std::string, std::optional<std::string>> installKeys;
    for (const auto& [bundleID, info] : Browsers::known()) {
        const auto app = m_platform.apps->appWithBundleID(bundleID);
        if (!app)
            continue;
        installed.push_back(&info);
        if (info.family == BrowserFamily::firefox) {
            const auto command = app->launchCommand({});
            installKeys[bundleID] = command.empty() ? std::nullopt : ProfileLaunch::installKey(command.front());
        }
    }
    const auto folders = ProfileLaunch::userFolders();
    // Browsers that share a store read it once, unless their installations
    // see it apart: the others of one installation are all but it.
    std::map<std::pair<std::string, std::optional<std::string>>, std::optional<std::vector<BrowserProfile>>> lists;
    ProfilesByBrowser result;
    for (const BrowserInfo* info : installed) {
        FirefoxInstalls installs;
        if (info->family == BrowserFamily::firefox) {
            installs.own = installKeys[info->bundleID];
            for (const auto& [other, key] : installKeys) {
                if (other != info->bundleID && key && key != installs.own)
                    installs.others.push_back(*key);
            }
        }
        auto [list, fresh] = lists.try_emplace({info->key, installs.own});
        if (fresh)
            list->second = ProfileLaunch::profiles(*info, folders, installs);
        if (list->second)
            result[info->bundleID] = *list->second;
    }
    const auto count = result.size();
    setProfiles(std::move(result));
    m_log.notice("Profiles for %{public}ld browsers", {count});
}

void AppModel::addProblem(const Problem& problem, bool notify)
{
    if (std::find(m_problems.begin(), m_problems.end(), problem) == m_problems.end()) {
        m_problems.push_back(problem);
        emit problemsChanged();
        emit changed();
        // Named as the journal names apps: the system browser's stand-in
        // by the browser it stands for. A journal that cannot be written is
        // not noted there: a disk with a few bytes left takes a short line
        // and no long one, and that line would say the trouble was over.
        std::string text = "Problem: " + problem.id();
        if (problem.kind == Problem::Kind::profileFailed || problem.kind == Problem::Kind::browserGone)
            text.replace(text.size() - problem.value.size(), std::string::npos, loggedApp(m_platform, problem.value));
        if (problem.kind != Problem::Kind::journalUnwritable)
            journal().append(LogEntry{.t = m_platform.clock->now(), .text = text});
    }
    if (notify)
        m_notifier->post(problem, *this);
}

void AppModel::clearProblems(const ProblemSelector& selector)
{
    const auto removed = std::erase_if(m_problems, [&](const Problem& problem) {
        switch (selector.kind) {
        case ProblemSelector::Kind::rulesErrors:
            return problem.kind == Problem::Kind::rulesError;
        case ProblemSelector::Kind::notDefault:
            return problem.kind == Problem::Kind::notDefault;
        case ProblemSelector::Kind::browsersBack:
            return problem.kind == Problem::Kind::browserGone && appURL(m_platform, problem.value).has_value();
        case ProblemSelector::Kind::profileFailures:
            return problem.kind == Problem::Kind::profileFailed;
        case ProblemSelector::Kind::matching:
            return selector.test && selector.test(problem);
        }
        return false;
    });
    // One announcement per call that removed any, as for any change made in
    // place; a call that found nothing to remove changes nothing.
    if (removed == 0)
        return;
    emit problemsChanged();
    emit changed();
}

bool AppModel::isIdle() const
{
    if (m_lastLinkAt && m_platform.clock->now() - *m_lastLinkAt <= idleAfter)
        return false;
    if (m_windows->picker && m_windows->picker->isVisible())
        return false;
    return !(m_platform.systemEvents && m_platform.systemEvents->isApplicationActive());
}

const fs::path& AppModel::countsURL() const
{
    if (!m_countsURL)
        m_countsURL = m_folders.state / "counts.json";
    return *m_countsURL;
}

Journal& AppModel::journal() const
{
    if (m_journal)
        return *m_journal;
    m_journal = std::make_unique<Journal>(m_folders.state, m_platform.log);
    // The journal is the model's own: what becomes of it changes the model's problems.
    const QPointer<AppModel> weak(const_cast<AppModel*>(this));
    m_journal->onFailure = [weak](const std::optional<std::string>& failure) {
        if (!weak)
            return;
        AppModel& model = *weak;
        const auto isJournals = [](const Problem& problem) { return problem.kind == Problem::Kind::journalUnwritable; };
        model.m_journalTrouble.cancel();
        if (!failure) {
            model.clearProblems(ProblemSelector::matching(isJournals));
            return;
        }
        // A moment's trouble is not worth a problem: shown once it has lasted.
        model.m_journalTrouble = model.m_platform.scheduler->after(journalTroubleShownAfter, [weak, isJournals] {
            if (!weak || !weak->m_journal || !weak->m_journal->failure())
                return;
            const auto problem = Problem::journalUnwritable(*weak->m_journal->failure());
            weak->clearProblems(
                ProblemSelector::matching([&](const Problem& held) { return isJournals(held) && !(held == problem); }));
            weak->addProblem(problem, false);
        });
    };
    return *m_journal;
}

Updater& AppModel::updater()
{
    // The model owns the updater, so its idle test never outlives the model.
    if (!m_updater)
        m_updater = std::make_unique<Updater>(m_platform, [this] { return isIdle(); });
    return *m_updater;
}

} // namespace quarn
