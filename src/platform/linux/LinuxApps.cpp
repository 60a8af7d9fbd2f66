#include "platform/linux/LinuxApps.h"

#include "platform/FileIO.h"
#include "platform/MainBundle.h"
#include "platform/ProgramFolders.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/xdg/DesktopAppBundles.h"
#include "platform/linux/xdg/DesktopApps.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "platform/linux/xdg/XdgPaths.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarn {

namespace {

// The index's text, as the index file holds it too: numbers in decimal,
// each ended by a space; texts as their length and then their bytes.
class Writer {
public:
    void number(std::uint64_t value)
    {
        m_out += std::to_string(value);
        m_out += ' ';
    }
    void text(std::string_view value)
    {
        number(value.size());
        m_out += value;
    }
    template <typename Text> void optionalText(const std::optional<Text>& value)
    {
        number(value ? 1 : 0);
        if (value)
            text(std::string_view(*value));
    }
    template <typename Texts> void texts(const Texts& values)
    {
        number(values.size());
        for (const auto& value : values)
            text(std::string_view(value.native()));
    }
    void raw(std::string_view bytes) { m_out += bytes; }

    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

// Reads what Writer wrote, in place; once anything does not read, every
// later read gives nothing and ok() says so.
class Reader {
public:
    explicit Reader(std::string_view text)
        : m_start(text.data())
        , m_in(text)
    {
    }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_in.empty(); }
    std::string_view rest() const { return m_in; }
    // Where the next read starts in the text read.
    std::size_t position() const { return std::size_t(m_in.data() - m_start); }

    std::uint64_t number()
    {
        const auto space = m_in.find(' ');
        std::uint64_t value = 0;
        if (!m_ok || space == std::string_view::npos || space == 0)
            return fail();
        const auto [stop, error] = std::from_chars(m_in.data(), m_in.data() + space, value);
        if (error != std::errc() || stop != m_in.data() + space)
            return fail();
        m_in.remove_prefix(space + 1);
        return value;
    }
    // A count of things still to come, each at least `size` bytes long.
    std::uint64_t count(std::size_t size = 2)
    {
        const std::uint64_t value = number();
        return value > m_in.size() / size ? fail() : value;
    }
    std::string_view text()
    {
        const std::uint64_t size = number();
        if (!m_ok || size > m_in.size()) {
            fail();
            return {};
        }
        const std::string_view value = m_in.substr(0, std::size_t(size));
        m_in.remove_prefix(std::size_t(size));
        return value;
    }
    std::optional<std::string_view> optionalText()
    {
        const std::uint64_t present = number();
        if (present > 1)
            fail();
        return present == 1 ? std::optional(text()) : std::nullopt;
    }
    std::optional<std::string> optionalString()
    {
        const auto value = optionalText();
        return value ? std::optional(std::string(*value)) : std::nullopt;
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> values;
        for (std::uint64_t i = count(); m_ok && i > 0; --i)
            values.emplace_back(text());
        return values;
    }
    // Calls `each` with every text of a list, until it says to stop; false
    // when it did.
    template <typename Each> bool eachText(Each each)
    {
        for (std::uint64_t i = count(); m_ok && i > 0; --i) {
            if (!each(text()))
                return false;
        }
        return true;
    }

private:
    std::uint64_t fail()
    {
        m_ok = false;
        m_in = {};
        return 0;
    }

    const char* m_start;
    std::string_view m_in;
    bool m_ok = true;
};

void writeApp(Writer& out, const BundleInfo& app)
{
    out.text(app.location);
    out.optionalText(app.identifier);
    out.text(app.displayName);
    out.optionalText(app.shortVersion);
    out.optionalText(app.build);
    out.optionalText(app.executable);
    out.number(app.urlSchemes.size());
    for (const auto& scheme : app.urlSchemes)
        out.text(scheme);
    out.optionalText(app.iconFile);
    out.number(app.command.size());
    for (const auto& word : app.command)
        out.text(word);
    out.number(app.commandTail.size());
    for (const auto& word : app.commandTail)
        out.text(word);
    out.optionalText(app.genericName);
    out.number(app.keywords.size());
    for (const auto& word : app.keywords)
        out.text(word);
    out.number(app.webBrowser ? 1 : 0);
    out.number(app.takesSeveral ? 1 : 0);
}

// Whether two URL schemes are one: without regard to ASCII letter case.
bool sameScheme(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

// The apps in one text, as the index file holds them, with the places of
// what the lookups ask for in it: a lookup makes only the bundles it
// answers with. Made once, then only read, by any thread.
struct LinuxApps::Index {
    struct App {
        std::size_t record = 0; // where it starts in `text`
        std::size_t end = 0;
        std::optional<std::string_view> identifier;
        std::string_view location;
    };
    // What the lookups ask of an app of the desktop, and the app it leads to.
    struct Desktop {
        std::string_view desktopID;
        std::optional<std::string_view> flatpakID;
        std::optional<std::string_view> snapName;
        std::size_t programs = 0; // where the list of the programs it runs starts in `text`
        std::uint64_t fingerprint = 0; // of the whole DesktopApp read from its entry
        std::size_t at = 0;
    };

    Index() = default;
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    // The apps in search order, where the bundles made for the desktop's
    // apps begin among them, and every desktop entry that is an app (those
    // whose identifier another app has included) in precedence order.
    std::string_view text;
    std::shared_ptr<const void> holder; // what `text` lies in
    std::vector<App> apps;
    std::vector<Desktop> desktop;
    // Of each identifier and location, the places of its apps: sorted by
    // it, then by place, so that the first app of each comes first.
    using Places = std::vector<std::pair<std::string_view, std::size_t>>;
    Places byIdentifier;
    Places byLocation;
    std::size_t firstMade = 0;
    // The apps made for desktop entries that all keep out of the desktop's
    // menus (NoDisplay): they open what they are asked to, but nobody picks them.
    std::set<std::size_t> offMenus;
    // Bundles still being put in place (a folder without a readable
    // Info.plist yet): what to watch until they are complete.
    std::vector<fs::path> unfinished;

    bool operator==(const Index& other) const { return text == other.text; }

    BundleInfo bundle(std::size_t at) const
    {
        Reader in(std::string_view(text).substr(apps[at].record, apps[at].end - apps[at].record));
        BundleInfo app;
        app.location = std::string(in.text());
        app.identifier = in.optionalString();
        app.displayName = std::string(in.text());
        app.shortVersion = in.optionalString();
        app.build = in.optionalString();
        app.executable = in.optionalString();
        app.urlSchemes = in.texts();
        app.iconFile = in.optionalString();
        app.command = in.texts();
        app.commandTail = in.texts();
        app.genericName = in.optionalString();
        app.keywords = in.texts();
        app.webBrowser = in.number() == 1;
        app.takesSeveral = in.number() == 1;
        return app;
    }

    static std::optional<std::size_t> find(const Places& places, std::string_view key)
    {
        const auto it = std::lower_bound(places.begin(), places.end(), key,
            [](const std::pair<std::string_view, std::size_t>& place, std::string_view wanted) {
                return place.first < wanted;
            });
        return it != places.end() && it->first == key ? std::optional(it->second) : std::nullopt;
    }

    std::optional<BundleInfo> bundle(const Places& places, std::string_view key) const
    {
        const auto at = find(places, key);
        return at ? std::optional(bundle(*at)) : std::nullopt;
    }

    std::string_view displayName(std::size_t at) const
    {
        Reader in(std::string_view(text).substr(apps[at].record, apps[at].end - apps[at].record));
        in.text();
        in.optionalText();
        return in.text();
    }

    // Whether the app at `at` is one of installedApps(): the first with its
    // identifier, and on the desktop's menus.
    bool installed(std::size_t at) const
    {
        const auto& identifier = apps[at].identifier;
        return identifier && find(byIdentifier, *identifier) == at && !offMenus.contains(at);
    }

    bool handles(std::size_t at, std::string_view scheme) const
    {
        Reader in(std::string_view(text).substr(apps[at].record, apps[at].end - apps[at].record));
        in.text();
        in.optionalText();
        in.text();
        in.optionalText();
        in.optionalText();
        in.optionalText();
        return !in.eachText([&](std::string_view each) { return !sameScheme(each, scheme); });
    }

    bool runs(const Desktop& app, std::string_view program) const
    {
        Reader in(std::string_view(text).substr(app.programs));
        return !in.eachText([&](std::string_view each) { return each != program; });
    }

    template <typename Test> std::optional<BundleInfo> desktopApp(Test test) const
    {
        for (const auto& app : desktop) {
            if (test(app))
                return bundle(app.at);
        }
        return std::nullopt;
    }

    // The bundles made for the desktop's apps, by identifier, with the
    // fingerprint of the app each was made for.
    std::unordered_map<std::string_view, std::pair<std::uint64_t, std::size_t>> made() const
    {
        std::unordered_map<std::string_view, std::pair<std::uint64_t, std::size_t>> found;
        for (const auto& app : desktop) {
            if (app.at >= firstMade && apps[app.at].identifier)
                found.emplace(*apps[app.at].identifier, std::pair(app.fingerprint, app.at));
        }
        return found;
    }

    // Takes the apps written in `written` (as Writer wrote them), which
    // lies in `holds`, and finds what the lookups ask for in it; false when
    // it does not read whole.
    bool take(std::string_view written, std::shared_ptr<const void> holds)
    {
        text = written;
        holder = std::move(holds);
        Reader in(text);
        // An app is fourteen values at least, a desktop entry six.
        const std::uint64_t count = in.count(28);
        apps.reserve(std::size_t(count));
        byIdentifier.reserve(std::size_t(count));
        byLocation.reserve(std::size_t(count));
        for (std::uint64_t i = count; in.ok() && i > 0; --i) {
            App app;
            app.record = in.position();
            app.location = in.text();
            app.identifier = in.optionalText();
            in.text();
            in.optionalText();
            in.optionalText();
            in.optionalText();
            in.eachText([](std::string_view) { return true; });
            in.optionalText();
            in.eachText([](std::string_view) { return true; });
            in.eachText([](std::string_view) { return true; });
            in.optionalText();
            in.eachText([](std::string_view) { return true; });
            in.number();
            in.number();
            app.end = in.position();
            if (app.identifier)
                byIdentifier.emplace_back(*app.identifier, apps.size());
            byLocation.emplace_back(app.location, apps.size());
            apps.push_back(app);
        }
        std::sort(byIdentifier.begin(), byIdentifier.end());
        std::sort(byLocation.begin(), byLocation.end());
        firstMade = std::size_t(in.number());
        const std::uint64_t entries = in.count(12);
        desktop.reserve(std::size_t(entries));
        for (std::uint64_t i = entries; in.ok() && i > 0; --i) {
            Desktop app;
            app.desktopID = in.text();
            app.flatpakID = in.optionalText();
            app.snapName = in.optionalText();
            app.programs = in.position();
            in.eachText([](std::string_view) { return true; });
            app.fingerprint = in.number();
            const std::uint64_t at = in.number();
            if (at >= apps.size())
                return false;
            app.at = std::size_t(at);
            desktop.push_back(app);
        }
        return in.ok() && in.atEnd() && firstMade <= apps.size();
    }

    // A bundle of an app of the desktop that is to be on disk: the app at
    // `at`, read from the entry `entry`, as `fingerprint` says it is.
    struct Owed {
        std::size_t at = 0;
        fs::path entry;
        std::uint64_t fingerprint = 0;
    };

    // Reads the apps, making no bundle: the apps of the desktop are in it
    // as the bundles they would be, and those that need their bundle made
    // go to `owed`. The apps of `previous` that are still the same are
    // taken as they are. None when `ending` stopped it.
    static std::shared_ptr<Index> read(const std::string& bundleID, const Index* previous, std::vector<Owed>& owed,
        const std::atomic<bool>* ending = nullptr);

    // The index as the index file holds it, with whether the bundles it
    // owes were made, and back; none for a text that does not read whole.
    std::string encode(bool bundlesMade) const
    {
        Writer out;
        out.text(text);
        out.number(offMenus.size());
        for (const std::size_t at : offMenus)
            out.number(at);
        out.texts(unfinished);
        out.number(bundlesMade ? 1 : 0);
        return out.take();
    }

    static std::shared_ptr<Index> decode(
        std::string_view encoded, std::shared_ptr<const void> holder, bool* bundlesMade)
    {
        Reader in(encoded);
        auto index = std::make_shared<Index>();
        if (!index->take(in.text(), std::move(holder)))
            return nullptr;
        for (std::uint64_t i = in.count(); in.ok() && i > 0; --i) {
            const std::uint64_t at = in.number();
            if (at >= index->apps.size())
                return nullptr;
            index->offMenus.insert(std::size_t(at));
        }
        for (const auto& path : in.texts())
            index->unfinished.emplace_back(path);
        const std::uint64_t made = in.number();
        if (!in.ok() || !in.atEnd() || made > 1)
            return nullptr;
        *bundlesMade = made == 1;
        return index;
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
    BundleFiles::ReadFailures::note(folder, error);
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

// Whether an app of the desktop has its bundle made: one that opens web
// links, so that the open command finds it where the rules and the picker
// send links. The others are known from the index alone.
bool needsBundle(const DesktopApp& app)
{
    return std::any_of(app.schemes.begin(), app.schemes.end(),
        [](const std::string& scheme) { return scheme == "http" || scheme == "https"; });
}

// The program's own identifiers: its bundle is no browser to hand links to.
bool isThisProgram(std::optional<std::string_view> identifier)
{
    return identifier && (*identifier == MainBundle::releaseIdentifier || MainBundle::isDebugIdentifier(*identifier));
}

// A digest of everything an app of the desktop was read as (FNV-1a, the
// same in every run): the bundle made for it stands while it is the same.
std::uint64_t fingerprint(const DesktopApp& app)
{
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&](std::string_view text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        // Ends each text, so that moving a character from one to the next counts.
        hash ^= 0x100;
        hash *= 1099511628211ull;
    };
    const auto addAll = [&](const auto& texts) {
        add(std::to_string(texts.size()));
        for (const auto& text : texts)
            add(std::string_view(text.c_str()));
    };
    const auto addOptional = [&](const auto& text) {
        add(text ? "1" : "0");
        if (text)
            add(std::string_view(text->c_str()));
    };
    add(app.desktopID);
    add(app.identifier);
    add(app.file.native());
    add(app.name);
    addAll(app.schemes);
    addOptional(app.icon);
    addAll(app.command.head);
    addAll(app.command.tail);
    add(app.command.several ? "1" : "0");
    addOptional(app.flatpakID);
    addOptional(app.snapName);
    addAll(app.programs);
    add(app.noDisplay ? "1" : "0");
    addOptional(app.genericName);
    addAll(app.keywords);
    add(app.webBrowser ? "1" : "0");
    return hash;
}

// The folders apps are installed in, with the plain subfolders that hold
// bundles too, the folder of registered bundles, and the folders of
// desktop entries but `excluded`, each with its depth below the folder it
// is found in. Folders that do not exist yet are among them; one real
// folder may come by several paths.
std::vector<std::pair<fs::path, int>> installFolders(const fs::path& excluded)
{
    std::vector<std::pair<fs::path, int>> folders;
    for (const auto& folder : BundleFiles::applicationFolders()) {
        folders.emplace_back(folder, 0);
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!name.starts_with(".") && !name.ends_with(".app") && isDirectory(it->path()))
                folders.emplace_back(it->path(), 1);
        }
        BundleFiles::ReadFailures::note(folder, error);
    }
    const auto desktopFolders = DesktopApps::folders();
    for (const auto& folder : desktopFolders) {
        if (!isDirectory(folder))
            folders.emplace_back(folder, 0);
    }
    for (const auto& folder : DesktopApps::entryFolders(desktopFolders, {excluded}))
        folders.emplace_back(folder.path, int(std::distance(folder.relative.begin(), folder.relative.end())));
    return folders;
}

// The modification time of a folder, in nanoseconds; none when it is missing.
std::optional<std::int64_t> modified(const fs::path& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// What an index read here depends on besides the folders: were any of it
// different, the index of another run would be of other apps.
std::string environmentKey(const std::string& bundleID)
{
    std::string key = bundleID + '\n';
    for (const auto& folder : BundleFiles::applicationFolders())
        key += folder.string() + '\n';
    for (const auto& folder : DesktopApps::folders())
        key += folder.string() + '\n';
    for (const auto& locale : DesktopEntry::localeNames())
        key += locale + '\n';
    const char* path = std::getenv("PATH");
    key += path ? path : "";
    return key;
}

constexpr std::string_view indexFormat = "quarn apps index 5\n";
// No index of any machine comes near this; a file beyond it is no index.
constexpr std::size_t largestIndexFile = 256u << 20;

// The bytes of a file mapped into memory for as long as this lives: the
// index answers from them as they are, unread and uncopied. The file is
// only ever replaced whole (renamed over), which leaves them as they were.
class MappedFile {
public:
    // None when the file is not a regular file of this user's (no link, no
    // FIFO that would hold the start), is larger than `largest` or empty,
    // or cannot be mapped.
    static std::shared_ptr<const MappedFile> open(const fs::path& path, std::size_t largest)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat status { };
        void* bytes = MAP_FAILED;
        std::size_t size = 0;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_size > 0
            && std::size_t(status.st_size) <= largest) {
            size = std::size_t(status.st_size);
            bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        }
        ::close(fd);
        if (bytes == MAP_FAILED)
            return nullptr;
        return std::shared_ptr<const MappedFile>(new MappedFile(bytes, size));
    }

    ~MappedFile() { ::munmap(m_bytes, m_size); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(m_bytes), m_size}; }

private:
    MappedFile(void* bytes, std::size_t size)
        : m_bytes(bytes)
        , m_size(size)
    {
    }

    void* m_bytes;
    std::size_t m_size;
};

} // namespace

std::shared_ptr<LinuxApps::Index> LinuxApps::Index::read(
    const std::string& bundleID, const Index* previous, std::vector<Owed>& owed, const std::atomic<bool>* ending)
{
    Writer apps;
    std::size_t count = 0;
    std::unordered_map<std::string, std::size_t> identifiers; // the first app with each
    const auto added = [&](const std::optional<std::string>& identifier) {
        if (identifier)
            identifiers.emplace(*identifier, count);
        ++count;
    };
    std::set<std::string> seen;
    const auto add = [&](const BundleInfo& bundle) {
        if (!seen.insert(identity(bundle.location)).second)
            return;
        writeApp(apps, bundle);
        added(bundle.identifier);
    };
    std::vector<fs::path> unfinished;
    std::set<DesktopApps::FolderIdentity> visited;
    for (const auto& folder : BundleFiles::applicationFolders()) {
        std::vector<BundleInfo> found;
        std::vector<fs::path> unreadable;
        bundlesIn(folder, 1, visited, found, unreadable);
        for (const auto& bundle : found)
            add(bundle);
        for (const auto& location : unreadable)
            unfinished.push_back(awaitedPart(location));
    }
    for (const auto& location : LinuxLaunchServices::registeredBundles()) {
        if (const auto bundle = BundleFiles::read(location))
            add(*bundle);
    }
    seen.clear();

    // The desktop's apps: each identifier once, and none a bundle has, each
    // as the bundle it would be in a folder of their own, where none is
    // another's copy. Reading thousands of entries writes nothing: the few
    // bundles to make are made once the apps are known.
    const fs::path madeFolder = DesktopAppBundles::folder(bundleID);
    const std::size_t firstMade = count;
    const auto madeBefore = previous ? previous->made() : decltype(previous->made()){};
    std::vector<bool> onMenus; // by place: the apps an entry shown in the menus is of
    Writer desktop;
    std::size_t entries = 0;
    owed.clear();
    const auto found = [&](DesktopApp&& app) {
        if (ending && *ending)
            return false;
        const std::uint64_t print = fingerprint(app);
        if (!identifiers.contains(app.identifier)) {
            const auto before = madeBefore.find(app.identifier);
            bool described = true;
            if (before != madeBefore.end() && before->second.first == print) {
                const App& made = previous->apps[before->second.second];
                apps.raw(std::string_view(previous->text).substr(made.record, made.end - made.record));
            } else if (const auto bundle = DesktopAppBundles::describe(madeFolder, app)) {
                writeApp(apps, *bundle);
            } else {
                described = false;
                // Another entry of the identifier makes no bundle either.
                identifiers.emplace(app.identifier, std::size_t(-1));
            }
            if (described) {
                if (needsBundle(app))
                    owed.push_back({count, app.file, print});
                added(app.identifier);
            }
        }
        const auto it = identifiers.find(app.identifier);
        if (it->second == std::size_t(-1))
            return true;
        if (!app.noDisplay) {
            if (onMenus.size() <= it->second)
                onMenus.resize(it->second + 1);
            onMenus[it->second] = true;
        }
        desktop.text(app.desktopID);
        desktop.optionalText(app.flatpakID);
        desktop.optionalText(app.snapName);
        desktop.texts(app.programs);
        desktop.number(print);
        desktop.number(it->second);
        ++entries;
        return true;
    };
    DesktopApps::scan(DesktopApps::folders(), DesktopEntry::localeNames(), {madeFolder}, found);
    if (ending && *ending)
        return nullptr;

    Writer text;
    text.number(count);
    text.raw(apps.take());
    text.number(firstMade);
    text.number(entries);
    text.raw(desktop.take());
    auto index = std::make_shared<Index>();
    auto written = std::make_shared<const std::string>(text.take());
    index->take(*written, written);
    for (std::size_t at = index->firstMade; at < index->apps.size(); ++at) {
        if (at >= onMenus.size() || !onMenus[at])
            index->offMenus.insert(at);
    }
    index->unfinished = std::move(unfinished);
    return index;
}

// What the readings share with the object that asks for them; they may
// still run when it has gone.
struct LinuxApps::Shared {
    Shared(std::string bundle, Log* logTo)
        : bundleID(std::move(bundle))
        , log(logTo)
    {
    }

    const std::string bundleID;
    Log* const log;
    bool saidLeftAlone = false; // (with readMutex) the index file's place holds no file, and the log says so
    std::atomic<bool> ending = false; // the object has gone: a reading still running may stop
    std::mutex readMutex; // one reading at a time: it writes the bundles it makes
    mutable std::mutex mutex; // for the members below up to `saved`
    std::condition_variable published; // the first index is there
    std::shared_ptr<const Index> index;
    bool firstTaken = false; // someone makes the first index
    bool fromFile = false; // the first index is the index file's
    std::shared_ptr<const Index> stale; // the index file's, of folders that changed since
    std::uint64_t asked = 0; // readings asked for so far
    std::uint64_t readAsOf = 0; // the asking the last whole reading began after
    // What the index file holds (with readMutex).
    std::shared_ptr<const Index> saved;
    Stamps savedStamps;
    // The bundles the latest reading owes (with readMutex): of `owedFor`,
    // made once makeBundles() has run. The bundles made in this run, by
    // identifier, with the fingerprint of the app each was made for.
    std::shared_ptr<const Index> owedFor;
    std::vector<Index::Owed> owed;
    bool bundlesOwed = false;
    std::unordered_map<std::string, std::uint64_t> madeThisRun;
    // Whether the index file says its bundles were made; the index of an
    // earlier run whose file said so, whose bundles this run need not make again.
    bool savedWithBundles = false;
    std::shared_ptr<const Index> madeBefore;

    std::shared_ptr<const Index> current() const
    {
        const std::lock_guard lock(mutex);
        return index;
    }

    std::uint64_t ask()
    {
        const std::lock_guard lock(mutex);
        return ++asked;
    }

    bool answeredFromFile() const
    {
        const std::lock_guard lock(mutex);
        return fromFile;
    }

    // The first index: the index file's while the folders are as it says,
    // else read. Made by the first to ask for it; the others wait for it.
    std::shared_ptr<const Index> first();
    // The first index, if it is the index file's: read from the file while
    // the folders are still as it says; else left to first(), with what the
    // file held.
    void firstFromFile();
    // The index file's, and whether the folders are still as it says.
    std::pair<std::shared_ptr<const Index>, bool> load();
    // The reading asked for as `asking`, unless one that began since has
    // read the apps; the index file is brought up to date with the folders
    // as `stamps` found them before (the first of them the folder of the
    // bundles made, which is stamped as the reading leaves it).
    Reading read(std::uint64_t asking, const Stamps& stamps);
    void save(const std::shared_ptr<const Index>& index, const Stamps& stamps, bool bundlesMade = false);
    // Reads the apps with readMutex held, and keeps the bundles it owes.
    std::shared_ptr<Index> readOwing(const Index* previous);
    // Makes the bundles the latest reading owes, unless this run made them
    // for apps as they are, and removes every other; the failure when some
    // could not be written.
    std::optional<BundleFiles::ReadFailures::Failure> makeBundles();
};

struct LinuxApps::Reading {
    std::shared_ptr<const Index> before;
    std::shared_ptr<const Index> after; // none when it failed
    std::optional<BundleFiles::ReadFailures::Failure> failure{};
    bool later = false; // not read yet: the start answered from the index file
    bool bundlesOwed = false; // the apps read owe bundles not made yet
};

std::shared_ptr<LinuxApps::Index> LinuxApps::Shared::readOwing(const Index* previous)
{
    std::vector<Index::Owed> owing;
    const BundleFiles::ReadFailures failures;
    auto fresh = Index::read(bundleID, previous, owing, &ending);
    // Only a whole reading says which bundles are to be: one that missed
    // some apps would have theirs removed.
    if (fresh && !failures.first()) {
        owedFor = fresh;
        owed = std::move(owing);
        bundlesOwed = true;
    }
    return fresh;
}

std::optional<BundleFiles::ReadFailures::Failure> LinuxApps::Shared::makeBundles()
{
    const std::lock_guard reading(readMutex);
    if (!bundlesOwed || !owedFor)
        return std::nullopt;
    const fs::path folder = DesktopAppBundles::folder(bundleID);
    const auto before = modified(folder);
    const auto madeByEarlierRun = madeBefore ? madeBefore->made() : decltype(madeBefore->made()){};
    const BundleFiles::ReadFailures failures;
    std::set<std::string> kept;
    for (const auto& each : owed) {
        if (ending)
            return std::nullopt;
        const BundleInfo bundle = owedFor->bundle(each.at);
        kept.insert(bundle.location);
        auto& made = madeThisRun[*bundle.identifier];
        if (made != each.fingerprint) {
            const auto earlier = madeByEarlierRun.find(*bundle.identifier);
            if (earlier != madeByEarlierRun.end() && earlier->second.first == each.fingerprint)
                made = each.fingerprint;
        }
        if (made == each.fingerprint && DesktopAppBundles::isWhole(bundle.location))
            continue;
        made = DesktopAppBundles::write(bundle, each.entry) ? each.fingerprint : 0;
    }
    if (const auto failure = failures.first())
        return failure;
    DesktopAppBundles::removeAllBut(folder, kept);
    bundlesOwed = false;
    madeBefore = nullptr;
    // The index file says so, and stamps the folder as the bundles leave it.
    if (saved && *saved == *owedFor && (!savedWithBundles || modified(folder) != before))
        save(saved, savedStamps, true);
    return std::nullopt;
}

void LinuxApps::Shared::firstFromFile()
{
    std::unique_lock lock(mutex);
    if (index || firstTaken)
        return;
    firstTaken = true;
    lock.unlock();
    auto [made, current] = load();
    lock.lock();
    if (current) {
        index = made;
        fromFile = true;
    } else {
        stale = made;
        firstTaken = false;
    }
    published.notify_all();
}

std::shared_ptr<const LinuxApps::Index> LinuxApps::Shared::first()
{
    std::unique_lock lock(mutex);
    // Another may give up making it, and leave it to this one.
    published.wait(lock, [&] { return index != nullptr || !firstTaken; });
    if (index)
        return index;
    firstTaken = true;
    const std::uint64_t beganAfter = asked;
    std::shared_ptr<const Index> made = std::exchange(stale, nullptr);
    bool current = false;
    lock.unlock();

    // One from the file is read again all the same, by the reading asked
    // for. One of folders that changed since is no answer, but the bundles
    // it made for apps that are still the same stand.
    if (!made)
        std::tie(made, current) = load();
    bool whole = false;
    if (!current) {
        const std::lock_guard reading(readMutex);
        // Though some of the apps may be missing, it is all there is: the
        // reading that was asked for tries again.
        const BundleFiles::ReadFailures failures;
        made = readOwing(made.get());
        whole = made && !failures.first();
        if (!made) {
            auto none = std::make_shared<Index>();
            static const std::string noApps = "0 0 0 ";
            none->take(noApps, nullptr);
            made = std::move(none);
        }
    }
    lock.lock();
    index = made;
    fromFile = current;
    if (whole)
        readAsOf = std::max(readAsOf, beganAfter);
    published.notify_all();
    return index;
}

std::pair<std::shared_ptr<const LinuxApps::Index>, bool> LinuxApps::Shared::load()
{
    const auto file = MappedFile::open(indexFile(bundleID), largestIndexFile);
    if (!file || !file->bytes().starts_with(indexFormat))
        return {};
    Reader in(file->bytes().substr(indexFormat.size()));
    if (in.text() != environmentKey(bundleID))
        return {};
    Stamps stamps;
    bool current = true;
    for (std::uint64_t i = in.count(); in.ok() && i > 0; --i) {
        std::string path(in.text());
        const std::uint64_t time = in.number();
        const auto stamp = time ? std::optional(std::int64_t(time - 1)) : std::nullopt;
        current = current && modified(path) == stamp;
        stamps.emplace_back(std::move(path), stamp);
    }
    // What is left is the index.
    bool bundlesMade = false;
    std::shared_ptr<const Index> loaded = in.ok() ? Index::decode(in.rest(), file, &bundlesMade) : nullptr;
    if (!loaded)
        return {};
    const std::lock_guard reading(readMutex);
    saved = loaded;
    savedStamps = std::move(stamps);
    savedWithBundles = bundlesMade;
    if (bundlesMade)
        madeBefore = loaded;
    return {loaded, current};
}

LinuxApps::Reading LinuxApps::Shared::read(std::uint64_t asking, const Stamps& stamps)
{
    const std::lock_guard reading(readMutex);
    std::shared_ptr<const Index> previous;
    std::uint64_t beganAfter = 0;
    bool readSince = false;
    {
        const std::lock_guard lock(mutex);
        previous = index;
        beganAfter = asked;
        readSince = readAsOf >= asking;
    }
    if (readSince) {
        // Read by another since it was asked for; its index may not be in
        // the file yet. Saved without holding up the lookups meanwhile.
        if (previous && previous != saved)
            save(previous, stamps);
        return {previous, previous, std::nullopt, false, bundlesOwed};
    }
    const BundleFiles::ReadFailures failures;
    std::shared_ptr<const Index> fresh = readOwing(previous.get());
    if (!fresh)
        return {previous, nullptr, BundleFiles::ReadFailures::Failure{{}, "stopped"}};
    if (failures.first())
        return {previous, nullptr, failures.first()};
    {
        const std::lock_guard lock(mutex);
        index = fresh;
        readAsOf = std::max(readAsOf, beganAfter);
    }
    // The first stamp, of the made bundles' folder, is taken anew on saving.
    const auto sameFolders = [&] {
        return savedStamps.size() == stamps.size()
            && std::equal(stamps.begin() + (stamps.empty() ? 0 : 1), stamps.end(),
                savedStamps.begin() + (stamps.empty() ? 0 : 1));
    };
    if (!saved || !(*saved == *fresh) || !sameFolders())
        save(fresh, stamps);
    return {previous, fresh, std::nullopt, false, bundlesOwed};
}

void LinuxApps::Shared::save(const std::shared_ptr<const Index>& fresh, const Stamps& folders, bool bundlesMade)
{
    // The folder of the bundles made is this program's own: as the readings
    // left it.
    Stamps stamps = folders;
    if (!stamps.empty())
        stamps.front().second = modified(stamps.front().first);
    Writer out;
    out.text(environmentKey(bundleID));
    out.number(stamps.size());
    for (const auto& [path, time] : stamps) {
        out.text(path);
        out.number(time ? std::uint64_t(*time) + 1 : 0);
    }
    // Only a regular file of its own is read (a link to anywhere else is
    // not), nor is anything else written over.
    const fs::path file = indexFile(bundleID);
    std::error_code error;
    const auto type = fs::symlink_status(file, error).type();
    if (type != fs::file_type::regular && type != fs::file_type::not_found) {
        if (!std::exchange(saidLeftAlone, true)) {
            if (type == fs::file_type::symlink)
                Logger(log, "files")
                    .error("Left %{public}s alone: it is a symbolic link, not a regular file",
                        {ProgramFolders::shown(file, ProgramFolders::home())});
            else
                FileIO::sayNotRegular(log, file);
        }
        return;
    }
    std::string text(indexFormat);
    text += out.take();
    text += fresh->encode(bundlesMade);
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    if (!FileIO::writeAtomically(file, bytes, {.makeFolder = true}))
        return;
    saved = fresh;
    savedStamps = stamps;
    savedWithBundles = bundlesMade;
}

LinuxApps::LinuxApps(
    FileEvents* fileEvents, std::string bundleID, Scheduler* scheduler, Executor* reader, Log* log, QObject* parent)
    : Apps(parent)
    , m_fileEvents(fileEvents)
    , m_scheduler(scheduler)
    , m_reader(reader)
    , m_log(log, "apps")
    , m_bundleID(std::move(bundleID))
    , m_previousDefault([] { return LinuxLaunchServices::previousDefaultBrowser(); })
    , m_shared(std::make_shared<Shared>(m_bundleID, log))
{
    if (!m_fileEvents)
        return;
    // The index file is read while the folders to watch are listed: a
    // change meanwhile shows with the reading that follows it.
    if (m_reader)
        m_reader->run([shared = m_shared] { shared->firstFromFile(); }, [] {});
    refresh(true);
}

LinuxApps::~LinuxApps()
{
    m_pendingRefresh.cancel();
    m_pendingBundles.cancel();
    m_shared->ending = true;
}

fs::path LinuxApps::indexFile(const std::string& bundleID)
{
    return ProgramFolders::of(bundleID).cache / "apps-index";
}

std::shared_ptr<const LinuxApps::Index> LinuxApps::index() const
{
    if (auto kept = m_shared->current())
        return kept;
    if (!m_fileEvents) {
        std::shared_ptr<const Index> fresh;
        {
            const std::lock_guard reading(m_shared->readMutex);
            fresh = m_shared->readOwing(nullptr);
        }
        m_shared->makeBundles();
        return fresh;
    }
    return m_shared->first();
}

void LinuxApps::setPreviousDefaultBrowser(DesktopIDSource source)
{
    m_previousDefault = std::move(source);
}

void LinuxApps::refresh(bool atStart)
{
    m_pendingRefresh.cancel();
    // The bundles this program makes are left out of what is watched, by
    // their folder; were it missing, the loop of a link through the data
    // folder would see it made.
    const fs::path madeFolder = DesktopAppBundles::folder(m_bundleID);
    DesktopAppBundles::makeFolder(madeFolder);

    // Watched before reading, so that nothing changes unseen in between.
    // One watch for each real folder, under the first path that leads to
    // it: each of its watches would hear each change.
    const BundleFiles::ReadFailures failures;
    Wanted wanted;
    std::map<DesktopApps::FolderIdentity, fs::path> watchedAs;
    const auto want = [&](const fs::path& path, int depth) -> Watched& {
        const auto identity = DesktopApps::folderIdentity(path);
        const fs::path& as = identity ? watchedAs.emplace(*identity, path).first->second : path;
        Watched& watched = wanted.try_emplace(as, Watched{.depth = depth}).first->second;
        watched.depth = std::min(watched.depth, depth);
        return watched;
    };
    Stamps stamps{{madeFolder.native(), modified(madeFolder)}};
    for (const auto& [folder, depth] : installFolders(madeFolder)) {
        fs::path existing = folder;
        while (!isDirectory(existing) && existing.has_relative_path())
            existing = existing.parent_path();
        stamps.emplace_back(folder.native(), modified(folder));
        if (existing == folder) {
            want(folder, depth).itself = true;
        } else {
            want(existing, 0).awaited.push_back(folder);
        }
    }
    if (const auto failure = failures.first()) {
        // The folders listed are not all there are: the watches stay as they are.
        retry(failure->reason);
        readingDone();
        return;
    }
    watch(wanted);
    m_wanted = std::move(wanted);
    const std::uint64_t through = m_changes;
    m_startedThrough = through;
    ++m_readingsRunning;

    // A start that answers from the index file reads the apps again once
    // the links it was started with are on their way.
    const bool later = atStart && m_reader && m_scheduler;
    auto work = [shared = m_shared, asking = m_shared->ask(), stamps = std::move(stamps), later] {
        const auto first = shared->first();
        if (later && shared->current() == first && shared->answeredFromFile())
            return Reading{first, first, std::nullopt, true};
        return shared->read(asking, stamps);
    };
    auto done = [weak = QPointer<LinuxApps>(this), through, atStart](Reading reading) {
        if (weak)
            weak->finish(std::move(reading), through, atStart);
    };
    if (m_reader)
        m_reader->run<Reading>(std::move(work), std::move(done));
    else
        done(work());
}

void LinuxApps::finish(Reading reading, std::uint64_t through, bool atStart)
{
    --m_readingsRunning;
    const auto done = qScopeGuard([this] { readingDone(); });
    if (reading.failure) {
        retry(reading.failure->reason);
        return;
    }
    if (!reading.after)
        return;
    m_readThrough = std::max(m_readThrough, through);
    if (reading.bundlesOwed)
        makeBundles(atStart ? startReadingDelay : Scheduler::Duration::zero());
    if (reading.later && !m_pendingRefresh.isActive())
        m_pendingRefresh = m_scheduler->after(startReadingDelay, [this] { refresh(); });
    if (m_failedReadings > 0)
        m_log.notice("Apps read again after %d failed readings", {m_failedReadings});
    m_failedReadings = 0;
    if (!reading.after->unfinished.empty()) {
        Wanted wanted = m_wanted;
        for (const auto& path : reading.after->unfinished) {
            Watched& watched = wanted.try_emplace(path, Watched{.depth = 1}).first->second;
            watched.itself = true;
        }
        watch(std::move(wanted));
    }
    // Nobody saw the apps before the first index.
    if (reading.before && !(*reading.before == *reading.after))
        emit installedAppsChanged();
}

void LinuxApps::makeBundles(Scheduler::Duration delay)
{
    if (!m_reader || !m_scheduler) {
        const auto failure = m_shared->makeBundles();
        bundlesMade(failure ? std::optional(failure->reason) : std::nullopt);
        return;
    }
    const auto run = [this] {
        m_reader->run<std::optional<std::string>>(
            [shared = m_shared]() -> std::optional<std::string> {
                const auto failure = shared->makeBundles();
                return failure ? std::optional(failure->reason) : std::nullopt;
            },
            [weak = QPointer<LinuxApps>(this)](const std::optional<std::string>& failure) {
                if (weak)
                    weak->bundlesMade(failure);
            });
    };
    m_pendingBundles.cancel();
    if (delay <= Scheduler::Duration::zero())
        run();
    else
        m_pendingBundles = m_scheduler->after(delay, run);
}

void LinuxApps::bundlesMade(const std::optional<std::string>& failure)
{
    if (!failure) {
        if (m_failedBundles > 0)
            m_log.notice("The bundles of the apps made after %d failed tries", {m_failedBundles});
        m_failedBundles = 0;
        return;
    }
    // The apps are known all the same: only what looks for their bundles
    // on disk misses them meanwhile.
    ++m_failedBundles;
    const auto delay
        = std::min<Scheduler::Duration>(retryDelay * (1 << std::min(m_failedBundles - 1, 16)), longestRetryDelay);
    if (m_failedBundles == 1)
        m_log.error("Can’t make the bundles of the apps: %{public}s; trying again in %lld s",
            {*failure, static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(delay).count())});
    if (m_scheduler)
        m_pendingBundles = m_scheduler->after(delay, [this] { makeBundles(Scheduler::Duration::zero()); });
}

bool LinuxApps::hasIndex() const
{
    return !m_fileEvents || m_shared->current() != nullptr;
}

bool LinuxApps::readingOwed() const
{
    return m_changes > m_readThrough || m_failedReadings > 0;
}

void LinuxApps::whenRead(std::function<void()> then)
{
    if (!readingOwed() && hasIndex()) {
        then();
        return;
    }
    m_waiting.push_back(std::move(then));
    // The start's reading makes the first index.
    if (!readingOwed() && m_readingsRunning > 0)
        return;
    // One already under way may have begun before the last change.
    if (m_readingsRunning == 0 || m_startedThrough < m_changes)
        refresh();
}

void LinuxApps::readingDone()
{
    // A reading that failed leaves the apps as they were: those waiting go
    // on with them rather than wait for the next try.
    if (m_waiting.empty() || ((readingOwed() || !hasIndex()) && m_readingsRunning > 0))
        return;
    for (auto& then : std::exchange(m_waiting, {}))
        then();
}

void LinuxApps::retry(const std::string& failure)
{
    ++m_failedReadings;
    if (!m_scheduler) {
        m_log.error("Can’t read the apps: %{public}s; the apps stay as they were read before", {failure});
        return;
    }
    const auto delay
        = std::min<Scheduler::Duration>(retryDelay * (1 << std::min(m_failedReadings - 1, 16)), longestRetryDelay);
    if (m_failedReadings == 1)
        m_log.error("Can’t read the apps: %{public}s; the apps stay as they were read before, and are read again "
                    "in %lld s",
            {failure, static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(delay).count())});
    m_pendingRefresh.cancel();
    m_pendingRefresh = m_scheduler->after(delay, [this] { refresh(); });
}

void LinuxApps::watch(Wanted wanted)
{
    // The shallow folders first: a folder apps are installed in before the
    // folders below it.
    std::vector<const Wanted::value_type*> order;
    for (const auto& item : wanted)
        order.push_back(&item);
    std::stable_sort(order.begin(), order.end(),
        [](const Wanted::value_type* a, const Wanted::value_type* b) { return a->second.depth < b->second.depth; });
    Wanted kept;
    for (std::size_t i = 0; i < order.size() && i < maxWatches; ++i)
        kept.insert(*order[i]);
    const std::size_t unwatched = order.size() - kept.size();
    if (unwatched != m_unwatched && unwatched > 0)
        m_log.notice("Watching %lld of %lld folders of apps: a change in the others shows with the next reading",
            {static_cast<long long>(kept.size()), static_cast<long long>(order.size())});
    m_unwatched = unwatched;

    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (!kept.contains(it->first) || !it->second || !it->second->isActive())
            it = m_watches.erase(it);
        else
            ++it;
    }
    for (const auto& [path, watched] : kept) {
        if (m_watches.contains(path))
            continue;
        auto watch = m_fileEvents->watch(path, FileEvents::written | FileEvents::deleted | FileEvents::renamed,
            [this, path](FileEvents::Events) { changed(path); });
        if (watch)
            m_watches.emplace(path, std::move(watch));
    }
    m_watched = std::move(kept);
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
    ++m_changes;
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
    // Apps of the desktop without a bundle made are known to the index alone.
    if (const auto apps = m_fileEvents ? m_shared->current() : index()) {
        if (auto bundle = apps->bundle(apps->byLocation, location))
            return bundle;
    }
    return BundleFiles::read(location);
}

std::optional<BundleInfo> LinuxApps::appWithBundleID(const std::string& bundleID) const
{
    if (bundleID.empty())
        return std::nullopt;
    const auto apps = index();
    if (auto bundle = apps->bundle(apps->byIdentifier, bundleID))
        return bundle;
    if (bundleID == safariID)
        return systemBrowser(*apps);
    return std::nullopt;
}

std::optional<BundleInfo> LinuxApps::systemBrowser(const Index& index) const
{
    std::optional<BundleInfo> browser;
    const auto withDesktopID = [&](const std::string& id) {
        return index.desktopApp([&](const Index::Desktop& app) { return app.desktopID == id; });
    };
    if (const auto previous = m_previousDefault ? m_previousDefault() : std::nullopt) {
        if (auto app = withDesktopID(*previous); app && !isThisProgram(app->identifier))
            browser = std::move(app);
    }
    if (!browser)
        browser = withDesktopID("firefox-esr.desktop");
    for (const char* id : {"org.mozilla.firefox", "org.chromium.Chromium", "com.google.Chrome"}) {
        if (browser)
            break;
        browser = index.bundle(index.byIdentifier, id);
    }
    // Else an app for https links, one that says it is a web browser first.
    for (const bool webBrowser : {true, false}) {
        for (std::size_t at = 0; !browser && at < index.apps.size(); ++at) {
            if (!index.handles(at, "https") || isThisProgram(index.apps[at].identifier))
                continue;
            if (auto app = index.bundle(at); app.webBrowser || !webBrowser)
                browser = std::move(app);
        }
    }
    if (browser)
        browser->identifier = safariID;
    return browser;
}

std::optional<BundleInfo> LinuxApps::appRunning(
    const fs::path& program, const std::vector<std::string>& arguments) const
{
    const auto apps = index();
    // Entries that start one program tell their processes apart by the
    // arguments they add (a terminal, and its preferences as an entry of
    // their own): an entry whose arguments the process was not given is
    // not what started it, and one that adds none fits any process.
    std::optional<BundleInfo> found;
    std::optional<std::size_t> fitted; // how many arguments `found` adds, when they fit
    for (const auto& app : apps->desktop) {
        if (!apps->runs(app, program.native()))
            continue;
        auto bundle = apps->bundle(app.at);
        const auto own = DesktopEntry::ownArguments({bundle.command, bundle.commandTail});
        const bool fits = std::all_of(own.begin(), own.end(), [&](const std::string& argument) {
            return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
        });
        if (fits && (!fitted || own.size() > *fitted)) {
            fitted = own.size();
            found = std::move(bundle);
        } else if (!found) {
            found = std::move(bundle);
        }
    }
    return found;
}

std::optional<BundleInfo> LinuxApps::flatpakApp(const std::string& appID) const
{
    const auto apps = index();
    if (auto found = apps->desktopApp([&](const Index::Desktop& app) { return app.flatpakID == appID; }))
        return found;
    // Flatpak names the entries it exports after the app.
    const std::string exported = appID + ".desktop";
    return apps->desktopApp([&](const Index::Desktop& app) { return app.desktopID == exported; });
}

std::optional<BundleInfo> LinuxApps::snapApp(const std::string& name) const
{
    const auto apps = index();
    if (auto found = apps->desktopApp([&](const Index::Desktop& app) { return app.snapName == name; }))
        return found;
    // Snap names the entries it exports <snap>_<app>.
    const std::string prefix = name + "_";
    return apps->desktopApp([&](const Index::Desktop& app) { return app.desktopID.starts_with(prefix); });
}

std::vector<BundleInfo> LinuxApps::installedApps() const
{
    std::vector<BundleInfo> found;
    const auto apps = index();
    found.reserve(apps->apps.size());
    for (std::size_t at = 0; at < apps->apps.size(); ++at) {
        if (apps->installed(at))
            found.push_back(apps->bundle(at));
    }
    return found;
}

std::vector<Apps::Name> LinuxApps::installedAppNames() const
{
    std::vector<Name> found;
    const auto apps = index();
    found.reserve(apps->apps.size());
    for (std::size_t at = 0; at < apps->apps.size(); ++at) {
        if (apps->installed(at))
            found.push_back({std::string(*apps->apps[at].identifier), std::string(apps->displayName(at))});
    }
    return found;
}

std::vector<BundleInfo> LinuxApps::appsForScheme(const std::string& scheme) const
{
    const auto apps = index();
    std::vector<std::size_t> handlers;
    for (std::size_t at = 0; at < apps->apps.size(); ++at) {
        if (apps->handles(at, scheme))
            handlers.push_back(at);
    }
    std::vector<BundleInfo> found;
    found.reserve(handlers.size());
    for (const std::size_t at : handlers)
        found.push_back(apps->bundle(at));
    return found;
}

} // namespace quarn
