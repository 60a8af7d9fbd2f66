#include "platform/linux/LinuxApps.h"

#include "platform/linux/BundleFiles.h"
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
    // Bundles still being put in place (a folder without a readable
    // Info.plist yet): what to watch until they are complete.
    std::vector<fs::path> unfinished;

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
// BundleFiles::bundlesIn finds them; the bundle folders that cannot be read
// go to `unreadable`.
void bundlesIn(const fs::path& folder, int depth, std::vector<BundleInfo>& found, std::vector<fs::path>& unreadable)
{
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
                bundlesIn(entry, depth - 1, found, unreadable);
        } else if (auto bundle = BundleFiles::read(entry)) {
            found.push_back(std::move(*bundle));
        } else {
            unreadable.push_back(entry);
        }
    }
}

// The folders apps are installed in, with the plain subfolders that hold
// bundles too, and the folder of registered bundles.
std::vector<fs::path> installFolders()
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
    folders.push_back(XdgPaths::dataHome() / "applications");
    return folders;
}

} // namespace

LinuxApps::LinuxApps(FileEvents* fileEvents, QObject* parent)
    : Apps(parent)
    , m_fileEvents(fileEvents)
{
    if (m_fileEvents)
        refresh();
}

LinuxApps::~LinuxApps() = default;

std::shared_ptr<const LinuxApps::Index> LinuxApps::index() const
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_index)
            return m_index;
    }
    return read();
}

std::shared_ptr<const LinuxApps::Index> LinuxApps::read()
{
    auto index = std::make_shared<Index>();
    std::set<std::string> seen;
    const auto add = [&](BundleInfo bundle) {
        if (seen.insert(identity(bundle.location)).second)
            index->add(std::move(bundle));
    };
    for (const auto& folder : BundleFiles::applicationFolders()) {
        std::vector<BundleInfo> found;
        std::vector<fs::path> unreadable;
        bundlesIn(folder, 1, found, unreadable);
        for (auto& bundle : found)
            add(std::move(bundle));
        for (const auto& location : unreadable)
            index->unfinished.push_back(awaitedPart(location));
    }
    for (const auto& location : LinuxLaunchServices::registeredBundles()) {
        if (auto bundle = BundleFiles::read(location))
            add(std::move(*bundle));
    }
    return index;
}

void LinuxApps::refresh()
{
    // Watched before reading, so that nothing changes unseen in between.
    std::map<fs::path, Watched> wanted;
    for (const auto& folder : installFolders()) {
        fs::path existing = folder;
        while (!isDirectory(existing) && existing.has_relative_path())
            existing = existing.parent_path();
        if (existing == folder)
            wanted[folder].itself = true;
        else
            wanted[existing].awaited.push_back(folder);
    }
    watch(wanted);
    auto fresh = read();
    for (const auto& path : fresh->unfinished)
        wanted[path].itself = true;
    watch(std::move(wanted));

    bool same = false;
    {
        const std::lock_guard lock(m_mutex);
        same = m_index && m_index->apps == fresh->apps;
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
    if (matters)
        refresh();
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
    return std::nullopt;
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
