#include "platform/linux/LinuxApps.h"

#include "platform/MainBundle.h"
#include "platform/linux/BundleFiles.h"
#include "platform/linux/DesktopAppBundles.h"
#include "platform/linux/DesktopApps.h"
#include "platform/linux/LinuxLaunchServices.h"
#include "platform/linux/XdgPaths.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace quarn {

struct LinuxApps::Index {
    std::vector<BundleInfo> apps; // in search order
    std::unordered_map<std::string, std::size_t> byIdentifier; // the first with each identifier
    std::unordered_map<std::string, std::size_t> byLocation;
    // Every desktop entry that is an app, those whose identifier another
    // app has included, and the app each of them leads to.
    std::vector<std::pair<DesktopApp, std::size_t>> desktop;
    // The apps made for desktop entries that all keep out of the desktop's
    // menus (NoDisplay): they open what they are asked to, but nobody picks them.
    std::set<std::size_t> offMenus;
    // Bundles still being put in place (a folder without a readable
    // Info.plist yet): what to watch until they are complete.
    std::vector<fs::path> unfinished;

    bool operator==(const Index& other) const { return apps == other.apps && desktop == other.desktop; }

    std::optional<BundleInfo> desktopApp(const std::function<bool(const DesktopApp&)>& test) const
    {
        for (const auto& [app, at] : desktop) {
            if (test(app))
                return apps[at];
        }
        return std::nullopt;
    }

    void add(BundleInfo bundle)
    {
        const std::size_t at = apps.size();
        if (bundle.identifier)
            byIdentifier.emplace(*bundle.identifier, at);
        byLocation.emplace(bundle.location, at);
        apps.push_back(std::move(bundle));
    }
};

namespace {

// Two spellings of one folder are one bundle.
std::string identity(const std::string& location)
{
    std::error_code error;
    const auto canonical = fs::weakly_canonical(location, error);
    return error ? location : canonical.string();
}

bool isDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// What an unreadable bundle lacks: the path whose change may complete it.
fs::path awaitedPart(const fs::path& bundle)
{
    std::error_code error;
    const fs::path contents = bundle / "Contents";
    if (fs::exists(contents / "Info.plist", error))
        return contents / "Info.plist";
    if (isDirectory(contents))
        return contents;
    return bundle;
}

// The bundles in `folder` and its plain subfolders, by name, as
// BundleFiles::bundlesIn finds them, but of each real folder once; the
// bundle folders that cannot be read go to `unreadable`.
void bundlesIn(const fs::path& folder, int depth, std::set<DesktopApps::FolderIdentity>& visited,
    std::vector<BundleInfo>& found, std::vector<fs::path>& unreadable)
{
    const auto identity = DesktopApps::folderIdentity(folder);
    if (!identity || !visited.insert(*identity).second)
        return;
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        const std::string name = entry.filename().string();
        if (name.starts_with(".") || !isDirectory(entry))
            continue;
        if (!name.ends_with(".app")) {
            if (depth > 0)
                bundlesIn(entry, depth - 1, visited, found, unreadable);
        } else if (auto bundle = BundleFiles::read(entry)) {
            found.push_back(std::move(*bundle));
        } else {
            unreadable.push_back(entry);
        }
    }
}

// The program's own identifiers: its bundle is no browser to hand links to.
bool isThisProgram(const BundleInfo& app)
{
    return app.identifier
        && (*app.identifier == MainBundle::releaseIdentifier || MainBundle::isDebugIdentifier(*app.identifier));
}

// The folders apps are installed in, with the plain subfolders that hold
// bundles too, the folder of registered bundles, and the folders of
// desktop entries but `excluded`. Folders that do not exist yet are among
// them; one real folder may come by several paths.
std::vector<fs::path> installFolders(const fs::path& excluded)
{
    std::vector<fs::path> folders;
    for (const auto& folder : BundleFiles::applicationFolders()) {
        folders.push_back(folder);
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!name.starts_with(".") && !name.ends_with(".app") && isDirectory(it->path()))
                folders.push_back(it->path());
        }
    }
    const auto desktopFolders = DesktopApps::folders();
    for (const auto& folder : desktopFolders) {
        if (!isDirectory(folder))
            folders.push_back(folder);
    }
    for (const auto& folder : DesktopApps::entryFolders(desktopFolders, {excluded}))
        folders.push_back(folder.path);
    return folders;
}

} // namespace

LinuxApps::LinuxApps(FileEvents* fileEvents, std::string bundleID, Scheduler* scheduler, QObject* parent)
    : Apps(parent)
    , m_fileEvents(fileEvents)
    , m_scheduler(scheduler)
    , m_bundleID(std::move(bundleID))
    , m_previousDefault(&LinuxLaunchServices::previousDefaultBrowser)
{
    if (m_fileEvents)
        refresh();
}

LinuxApps::~LinuxApps()
{
    m_pendingRefresh.cancel();
}

std::shared_ptr<const LinuxApps::Index> LinuxApps::index() const
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_index)
            return m_index;
    }
    return read();
}

void LinuxApps::setPreviousDefaultBrowser(DesktopIDSource source)
{
    m_previousDefault = std::move(source);
}

std::shared_ptr<const LinuxApps::Index> LinuxApps::read() const
{
    const std::lock_guard reading(m_readMutex);
    auto index = std::make_shared<Index>();
    std::set<std::string> seen;
    const auto add = [&](BundleInfo bundle) {
        if (seen.insert(identity(bundle.location)).second)
            index->add(std::move(bundle));
    };
    std::set<DesktopApps::FolderIdentity> visited;
    for (const auto& folder : BundleFiles::applicationFolders()) {
        std::vector<BundleInfo> found;
        std::vector<fs::path> unreadable;
        bundlesIn(folder, 1, visited, found, unreadable);
        for (auto& bundle : found)
            add(std::move(bundle));
        for (const auto& location : unreadable)
            index->unfinished.push_back(awaitedPart(location));
    }
    for (const auto& location : LinuxLaunchServices::registeredBundles()) {
        if (auto bundle = BundleFiles::read(location))
            add(std::move(*bundle));
    }

    // The desktop's apps: each identifier once, and none a bundle has.
    const fs::path madeFolder = DesktopAppBundles::folder(m_bundleID);
    auto desktop = DesktopApps::scan(DesktopApps::folders(), DesktopEntry::localeNames(), {madeFolder});
    std::vector<DesktopApp> made;
    std::set<std::string> identifiers;
    for (const auto& app : desktop) {
        if (!index->byIdentifier.contains(app.identifier) && identifiers.insert(app.identifier).second)
            made.push_back(app);
    }
    std::set<std::string> inMenus;
    for (const auto& app : desktop) {
        if (!app.noDisplay)
            inMenus.insert(app.identifier);
    }
    // Made one per identifier in a folder of their own: none is another's copy.
    for (auto& bundle : DesktopAppBundles::update(madeFolder, made)) {
        if (!bundle.identifier || !inMenus.contains(*bundle.identifier))
            index->offMenus.insert(index->apps.size());
        index->add(std::move(bundle));
    }
    for (auto& app : desktop) {
        if (const auto it = index->byIdentifier.find(app.identifier); it != index->byIdentifier.end())
            index->desktop.emplace_back(std::move(app), it->second);
    }
    return index;
}

void LinuxApps::refresh()
{
    m_pendingRefresh.cancel();
    // The bundles this program makes are left out of what is watched, by
    // their folder; were it missing, the loop of a link through the data
    // folder would see it made.
    const fs::path madeFolder = DesktopAppBundles::folder(m_bundleID);
    std::error_code error;
    fs::create_directories(madeFolder, error);

    // Watched before reading, so that nothing changes unseen in between.
    // One watch for each real folder, under the first path that leads to
    // it: each of its watches would hear each change.
    std::map<fs::path, Watched> wanted;
    std::map<DesktopApps::FolderIdentity, fs::path> watchedAs;
    const auto want = [&](const fs::path& path) -> Watched& {
        if (const auto identity = DesktopApps::folderIdentity(path))
            return wanted[watchedAs.emplace(*identity, path).first->second];
        return wanted[path];
    };
    for (const auto& folder : installFolders(madeFolder)) {
        fs::path existing = folder;
        while (!isDirectory(existing) && existing.has_relative_path())
            existing = existing.parent_path();
        if (existing == folder)
            want(folder).itself = true;
        else
            want(existing).awaited.push_back(folder);
    }
    watch(wanted);
    auto fresh = read();
    for (const auto& path : fresh->unfinished)
        want(path).itself = true;
    watch(std::move(wanted));

    bool same = false;
    {
        const std::lock_guard lock(m_mutex);
        same = m_index && *m_index == *fresh;
        m_index = std::move(fresh);
    }
    if (!same)
        emit installedAppsChanged();
}

void LinuxApps::watch(std::map<fs::path, Watched> wanted)
{
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (!wanted.contains(it->first) || !it->second || !it->second->isActive())
            it = m_watches.erase(it);
        else
            ++it;
    }
    for (const auto& [path, watched] : wanted) {
        if (m_watches.contains(path))
            continue;
        auto watch = m_fileEvents->watch(path, FileEvents::written | FileEvents::deleted | FileEvents::renamed,
            [this, path](FileEvents::Events) { changed(path); });
        if (watch)
            m_watches.emplace(path, std::move(watch));
    }
    m_watched = std::move(wanted);
}

void LinuxApps::changed(const fs::path& path)
{
    const auto it = m_watched.find(path);
    if (it == m_watched.end())
        return;
    // A folder that stands in for missing ones changes for many reasons;
    // only their appearing matters.
    bool matters = it->second.itself;
    for (const auto& awaited : it->second.awaited)
        matters = matters || isDirectory(awaited);
    if (!matters)
        return;
    if (!m_scheduler) {
        refresh();
        return;
    }
    // A change seldom comes alone (an installer puts many files in place,
    // several folders may tell of it): those that come while one reading
    // waits are read with it.
    if (!m_pendingRefresh.isActive())
        m_pendingRefresh = m_scheduler->after(refreshDelay, [this] { refresh(); });
}

std::optional<BundleInfo> LinuxApps::bundleAt(const std::string& location) const
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_index) {
            if (const auto it = m_index->byLocation.find(location); it != m_index->byLocation.end())
                return m_index->apps[it->second];
        }
    }
    return BundleFiles::read(location);
}

std::optional<BundleInfo> LinuxApps::appWithBundleID(const std::string& bundleID) const
{
    if (bundleID.empty())
        return std::nullopt;
    const auto apps = index();
    if (const auto it = apps->byIdentifier.find(bundleID); it != apps->byIdentifier.end())
        return apps->apps[it->second];
    if (bundleID == safariID)
        return systemBrowser(*apps);
    return std::nullopt;
}

std::optional<BundleInfo> LinuxApps::systemBrowser(const Index& index) const
{
    std::optional<BundleInfo> browser;
    const auto withDesktopID = [&](const std::string& id) {
        return index.desktopApp([&](const DesktopApp& app) { return app.desktopID == id; });
    };
    if (const auto previous = m_previousDefault ? m_previousDefault() : std::nullopt) {
        if (auto app = withDesktopID(*previous); app && !isThisProgram(*app))
            browser = std::move(app);
    }
    if (!browser)
        browser = withDesktopID("firefox-esr.desktop");
    for (const char* id : {"org.mozilla.firefox", "org.chromium.Chromium", "com.google.Chrome"}) {
        if (browser)
            break;
        if (const auto it = index.byIdentifier.find(id); it != index.byIdentifier.end())
            browser = index.apps[it->second];
    }
    for (const auto& app : index.apps) {
        if (browser)
            break;
        if (app.handlesScheme("https") && !isThisProgram(app))
            browser = app;
    }
    if (browser)
        browser->identifier = safariID;
    return browser;
}

std::optional<BundleInfo> LinuxApps::appRunning(const fs::path& program) const
{
    return index()->desktopApp([&](const DesktopApp& app) {
        return std::find(app.programs.begin(), app.programs.end(), program) != app.programs.end();
    });
}

std::optional<BundleInfo> LinuxApps::flatpakApp(const std::string& appID) const
{
    const auto apps = index();
    if (auto found = apps->desktopApp([&](const DesktopApp& app) { return app.flatpakID == appID; }))
        return found;
    // Flatpak names the entries it exports after the app.
    return apps->desktopApp([&](const DesktopApp& app) { return app.desktopID == appID + ".desktop"; });
}

std::optional<BundleInfo> LinuxApps::snapApp(const std::string& name) const
{
    const auto apps = index();
    if (auto found = apps->desktopApp([&](const DesktopApp& app) { return app.snapName == name; }))
        return found;
    // Snap names the entries it exports <snap>_<app>.
    return apps->desktopApp([&](const DesktopApp& app) { return app.desktopID.starts_with(name + "_"); });
}

std::vector<BundleInfo> LinuxApps::installedApps() const
{
    std::vector<BundleInfo> found;
    const auto apps = index();
    for (std::size_t at = 0; at < apps->apps.size(); ++at) {
        const auto& app = apps->apps[at];
        if (app.identifier && apps->byIdentifier.at(*app.identifier) == at && !apps->offMenus.contains(at))
            found.push_back(app);
    }
    return found;
}

std::vector<BundleInfo> LinuxApps::appsForScheme(const std::string& scheme) const
{
    std::vector<BundleInfo> found;
    const auto apps = index();
    for (const auto& app : apps->apps) {
        if (app.handlesScheme(scheme))
            found.push_back(app);
    }
    return found;
}

} // namespace quarn
