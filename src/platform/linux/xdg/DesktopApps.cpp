#include "platform/linux/xdg/DesktopApps.h"

#include "core/Ascii.h"
#include "core/Browsers.h"
#include "core/KnownApps.h"
#include "core/Text.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "platform/linux/xdg/XdgPaths.h"
#include "platform/StreamFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarn::DesktopApps {
namespace {

// What a line of the file has around its values.
constexpr std::string_view blanks = " \t\r";

// Whether `path` is an executable file (links followed): none when it is
// not, else whether the path itself is no link.
std::optional<bool> executableFile(const char* path)
{
    struct stat status { };
    if (::lstat(path, &status) != 0)
        return std::nullopt;
    const bool link = S_ISLNK(status.st_mode);
    if (link && ::stat(path, &status) != 0)
        return std::nullopt;
    if (!S_ISREG(status.st_mode) || ::access(path, X_OK) != 0)
        return std::nullopt;
    return !link;
}

bool isExecutableFile(const fs::path& path)
{
    return executableFile(path.c_str()).has_value();
}

// The folders of $PATH that are absolute paths, in order, without a slash
// at their end ("" for the root).
std::vector<std::string> searchPath()
{
    const char* variable = std::getenv("PATH");
    std::string_view rest = variable && *variable ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> folders;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty() || folder.front() != '/')
            continue;
        while (!folder.empty() && folder.back() == '/')
            folder.remove_suffix(1);
        folders.emplace_back(folder);
    }
    return folders;
}

// The executable file a command's program names, as findProgram() says,
// looked up in `folders` (as searchPath() gives them); `plain` hears of
// each one found that is no link.
std::optional<fs::path> findIn(
    const std::string& program, const std::vector<std::string>& folders, std::unordered_set<std::string>* plain)
{
    const auto tryPath = [&](std::string path) -> std::optional<fs::path> {
        const auto noLink = executableFile(path.c_str());
        if (!noLink)
            return std::nullopt;
        if (*noLink && plain)
            plain->insert(path);
        return fs::path(std::move(path));
    };
    if (program.empty())
        return std::nullopt;
    if (program.find('/') != std::string::npos)
        return program.front() == '/' ? tryPath(program) : std::nullopt;
    for (const auto& folder : folders) {
        if (auto found = tryPath(folder + "/" + program))
            return found;
    }
    return std::nullopt;
}

// The names in a folder, with whether each is a folder or a regular file,
// links followed, as the folder's listing tells (asking the file system
// only for links and where the listing does not say); "." and ".." left
// out. What cannot be listed for a reason that passes is noted as
// BundleFiles::ReadFailures says.
struct Named {
    std::string name;
    bool folder = false;
    bool file = false;
};

class Listing {
public:
    // `types`: whether to tell folders and files apart.
    explicit Listing(const fs::path& folder, bool types = true)
        : m_folder(::opendir(folder.c_str()))
    {
        if (!m_folder) {
            BundleFiles::ReadFailures::note(folder, std::error_code(errno, std::generic_category()));
            return;
        }
        while (true) {
            errno = 0;
            const dirent* entry = ::readdir(m_folder);
            if (!entry) {
                if (errno != 0)
                    BundleFiles::ReadFailures::note(folder, std::error_code(errno, std::generic_category()));
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            Named named{std::string(name)};
            unsigned char type = entry->d_type;
            if (types && (type == DT_LNK || type == DT_UNKNOWN)) {
                struct stat status { };
                type = ::fstatat(::dirfd(m_folder), entry->d_name, &status, 0) != 0 ? DT_UNKNOWN
                    : S_ISDIR(status.st_mode)                                        ? DT_DIR
                    : S_ISREG(status.st_mode)                                        ? DT_REG
                                                                                     : DT_UNKNOWN;
            }
            named.folder = type == DT_DIR;
            named.file = type == DT_REG;
            m_names.push_back(std::move(named));
        }
    }
    ~Listing()
    {
        if (m_folder)
            ::closedir(m_folder);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    const std::vector<Named>& names() const { return m_names; }
    // The folder, open for reading what is in it; -1 when it could not be opened.
    int descriptor() const { return m_folder ? ::dirfd(m_folder) : -1; }

private:
    DIR* m_folder;
    std::vector<Named> m_names;
};

std::optional<fs::path> resolved(const fs::path& path)
{
    std::error_code error;
    auto resolved = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved;
}

std::string lowercased(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// The pictures of the icon theme every application installs into
// ("hicolor") and of the plain pixmaps folders, by icon name: the largest,
// a scalable one before any.
class IconFinder {
public:
    explicit IconFinder(const std::vector<fs::path>& applicationFolders)
    {
        std::vector<fs::path> bases{XdgPaths::home() / ".icons"};
        for (const auto& folder : applicationFolders)
            bases.push_back(folder.parent_path() / "icons");
        for (const auto& base : bases)
            addTheme(base / "hicolor");
        for (const auto& folder : applicationFolders)
            addFolder(folder.parent_path() / "pixmaps", 0);
    }

    std::optional<fs::path> find(const std::string& icon) const
    {
        if (icon.empty())
            return std::nullopt;
        if (icon.front() == '/') {
            std::error_code error;
            if (fs::is_regular_file(icon, error))
                return fs::path(icon);
            return std::nullopt;
        }
        if (icon.find('/') != std::string::npos)
            return std::nullopt;
        auto found = m_pictures.find(icon);
        if (found == m_pictures.end() && fs::path(icon).has_extension())
            found = m_pictures.find(fs::path(icon).stem().string());
        if (found == m_pictures.end())
            return std::nullopt;
        return found->second.second;
    }

private:
    void addTheme(const fs::path& theme)
    {
        std::error_code error;
        for (fs::directory_iterator it(theme, error), end; !error && it != end; it.increment(error)) {
            const std::string size = it->path().filename().string();
            int score = 0;
            if (size == "scalable") {
                score = 100000;
            } else {
                // "48x48", "48x48@2"
                const auto x = size.find('x');
                if (x == std::string::npos)
                    continue;
                int pixels = 0;
                const auto [stop, failure] = std::from_chars(size.data(), size.data() + x, pixels);
                if (failure != std::errc() || stop != size.data() + x)
                    continue;
                score = size.ends_with("@2") ? pixels * 2 : pixels;
            }
            addFolder(it->path() / "apps", score);
        }
        BundleFiles::ReadFailures::note(theme, error);
    }

    void addFolder(const fs::path& folder, int score)
    {
        static const std::set<std::string> formats{".png", ".svg", ".svgz", ".xpm"};
        const Listing listing(folder, false);
        for (const auto& named : listing.names()) {
            const fs::path file(named.name);
            if (!formats.contains(lowercased(file.extension().string())))
                continue;
            const std::string name = file.stem().string();
            const auto known = m_pictures.find(name);
            if (known == m_pictures.end() || known->second.first < score)
                m_pictures[name] = {score, folder / named.name};
        }
    }

    std::map<std::string, std::pair<int, fs::path>> m_pictures;
};

// Programs whose processes stand for no one app: shells, interpreters,
// and the launchers that start whatever they are told to.
bool runsAnyApp(const fs::path& program)
{
    static const std::set<std::string> generic{"sh", "bash", "dash", "zsh", "ksh", "fish", "env", "flatpak", "snap",
        "xdg-open", "gtk-launch", "perl", "ruby", "node"};
    const std::string name = program.filename().string();
    return generic.contains(name) || name.starts_with("python");
}

// The program a wrapper script whose text is `content` ends in.
std::optional<fs::path> wrapperTargetIn(std::string_view content);

// How much of a program is read to tell a script, and to read a short one whole.
constexpr std::size_t scriptStart = 4096;

// The programs of the entries being read, each looked up once: many
// entries start the same few.
class Programs {
public:
    // As findProgram(), remembering which programs are no links.
    std::optional<fs::path> find(const std::string& program)
    {
        const auto known = m_found.find(program);
        if (known != m_found.end())
            return known->second;
        if (!m_searchPath)
            m_searchPath = searchPath();
        return m_found[program] = findIn(program, *m_searchPath, &m_plain);
    }

    // The path with every link followed, as fs::canonical gives it, with
    // fewer calls: a program that is no link is in its folder's real path,
    // and the programs of the entries are in a few folders.
    std::optional<fs::path> real(const fs::path& path)
    {
        struct stat status { };
        const bool plain = path.is_absolute() && path.has_filename()
            && std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == "." || part == ".."; });
        if (!plain || (!m_plain.contains(path.native()) && (::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode))))
            return resolved(path);
        const fs::path folder = path.parent_path();
        auto known = m_realFolders.find(folder.native());
        if (known == m_realFolders.end())
            known = m_realFolders.emplace(folder.native(), resolved(folder)).first;
        if (!known->second)
            return std::nullopt;
        return *known->second / path.filename();
    }

    // Exec's program and what it ends in, for telling its processes.
    std::vector<fs::path> of(const DesktopEntry::Command& command)
    {
        std::optional<fs::path> program = fs::path(command.head.front());
        if (const std::size_t at = DesktopEntry::programAt(command); at > 0)
            program = at < command.head.size() ? find(command.head[at]) : std::nullopt;
        if (!program)
            return {};
        const auto known = m_behind.find(program->native());
        if (known != m_behind.end())
            return known->second;
        std::vector<fs::path> programs;
        const auto add = [&](const std::optional<fs::path>& path) {
            if (path && !runsAnyApp(*path) && std::find(programs.begin(), programs.end(), *path) == programs.end())
                programs.push_back(*path);
        };
        const auto itself = real(*program);
        add(itself);
        // Read once: most programs are no scripts, and most scripts are short.
        if (const auto start = itself ? BundleFiles::readFile(*itself, scriptStart) : std::nullopt;
            start && start->starts_with("#!")) {
            const auto target = start->size() <= scriptStart ? wrapperTargetIn(*start) : wrapperTarget(*itself);
            if (target)
                add(real(*target));
        }
        return m_behind[program->native()] = programs;
    }

private:
    // By the paths' texts: comparing paths part by part costs more than
    // the rest of an entry.
    std::unordered_map<std::string, std::optional<fs::path>> m_found;
    std::unordered_map<std::string, std::vector<fs::path>> m_behind;
    std::unordered_map<std::string, std::optional<fs::path>> m_realFolders;
    std::unordered_set<std::string> m_plain; // programs found that are no links
    std::optional<std::vector<std::string>> m_searchPath;
};

// An entry to read: its desktop id and its file, and the folder it is in,
// open, with its name there.
struct Listed {
    std::string id;
    std::string file;
    int folder = -1;
    std::string name;
};

// The text of an entry; none when it cannot be read (noted as
// BundleFiles::ReadFailures says).
std::optional<std::string> readEntry(const Listed& entry)
{
    const bool inFolder = entry.folder >= 0;
    return BundleFiles::readFileAt(inFolder ? entry.folder : AT_FDCWD, inFolder ? entry.name : entry.file, entry.file,
        std::numeric_limits<std::size_t>::max() - 1);
}

std::optional<DesktopApp> appOf(
    const Listed& entry, const std::vector<std::string>& locales, const IconFinder& icons, Programs& programs)
{
    static const std::vector<std::string_view> wanted{"Type", "Hidden", LinuxLaunchServices::bundleKey, "TryExec",
        "Exec", "MimeType", "X-Flatpak", "X-SnapInstanceName", "NoDisplay", "Name", "GenericName", "Keywords", "Icon",
        "Categories"};
    const auto content = readEntry(entry);
    if (!content)
        return std::nullopt;
    const auto keys = DesktopEntry::parse(*content, wanted);
    const std::string& id = entry.id;
    const auto value = [&](const char* key) -> std::optional<std::string> {
        const auto it = keys.find(key);
        return it == keys.end() ? std::nullopt : std::optional(it->second);
    };
    const auto name = DesktopEntry::localized(keys, "Name", locales);
    const auto icon = DesktopEntry::localized(keys, "Icon", locales);
    // Every path and text handed on ends at a NUL, so such a value would
    // be taken for less than it says ("a\0b" would run "a").
    for (const auto& used : {value("Type"), value("Hidden"), value(LinuxLaunchServices::bundleKey), value("TryExec"),
             value("Exec"), value("MimeType"), value("X-Flatpak"), value("X-SnapInstanceName"), name, icon}) {
        if (used && used->find('\0') != std::string::npos)
            return std::nullopt;
    }
    if (value("Type") != "Application" || value("Hidden") == "true" || value(LinuxLaunchServices::bundleKey))
        return std::nullopt;
    if (const auto tryExec = value("TryExec"); tryExec && !programs.find(*tryExec))
        return std::nullopt;
    const auto exec = value("Exec");
    auto command = exec ? DesktopEntry::parseExec(*exec) : std::nullopt;
    if (!command)
        return std::nullopt;
    const auto program = programs.find(command->head.front());
    if (!program)
        return std::nullopt;
    command->head.front() = program->string();

    const std::string stem = id.substr(0, id.size() - std::string_view(".desktop").size());
    DesktopApp app{
        .desktopID = id,
        .identifier = KnownApps::identifierForDesktopID(stem),
        .file = entry.file,
        .name = name.value_or(stem),
    };
    if (app.name.empty())
        app.name = stem;
    for (const auto& type : DesktopEntry::list(value("MimeType").value_or(""))) {
        constexpr std::string_view prefix = "x-scheme-handler/";
        if (type.size() <= prefix.size() || !lowercased(type).starts_with(prefix))
            continue;
        auto scheme = lowercased(type.substr(prefix.size()));
        if (std::find(app.schemes.begin(), app.schemes.end(), scheme) == app.schemes.end())
            app.schemes.push_back(std::move(scheme));
    }
    if (icon)
        app.icon = icons.find(*icon);
    app.command = std::move(*command);
    // The Firefox family opens every link its command line names, as tabs in
    // their order, whether it is running or not, though its entries say %u.
    // A start for each link instead races the others to the browser, and
    // the tabs come in any order.
    if (const auto known = Browsers::known().find(app.identifier);
        known != Browsers::known().end() && known->second.family == BrowserFamily::firefox)
        app.command.several = true;
    // What comes from the entry is shown, kept in property lists and maybe
    // in rules: text only.
    const auto isText = [](const std::string& text) { return Text::isValidUtf8(text); };
    if (!isText(app.desktopID) || !isText(app.name)
        || !std::all_of(app.command.head.begin(), app.command.head.end(), isText)
        || !std::all_of(app.command.tail.begin(), app.command.tail.end(), isText)
        || !std::all_of(app.schemes.begin(), app.schemes.end(), isText))
        return std::nullopt;
    // Only searched for: a value that is no text is left out, not the app.
    if (auto genericName = DesktopEntry::localized(keys, "GenericName", locales); genericName && isText(*genericName))
        app.genericName = std::move(genericName);
    for (auto& keyword : DesktopEntry::list(DesktopEntry::localized(keys, "Keywords", locales).value_or(""))) {
        if (isText(keyword))
            app.keywords.push_back(std::move(keyword));
    }
    app.flatpakID = value("X-Flatpak");
    app.snapName = value("X-SnapInstanceName");
    app.programs = programs.of(app.command);
    app.noDisplay = value("NoDisplay") == "true";
    const auto categories = DesktopEntry::list(value("Categories").value_or(""));
    app.webBrowser = std::find(categories.begin(), categories.end(), "WebBrowser") != categories.end();
    return app;
}

// A shell word as a plain script writes it: bare text, '...', "..." and
// $NAME or ${NAME} of the variables known so far. None for anything more
// (command substitution, ${NAME:-...}, an unknown variable, an open quote).
std::optional<std::string> expandWord(std::string_view word, const std::map<std::string, std::string>& variables)
{
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                out += c;
            continue;
        }
        if (c == '\'' && !quote) {
            quote = '\'';
        } else if (c == '"') {
            quote = quote == '"' ? 0 : '"';
        } else if (c == '`' || c == '\\') {
            return std::nullopt;
        } else if (c == '$') {
            std::string name;
            if (i + 1 < word.size() && word[i + 1] == '{') {
                const auto close = word.find('}', i + 2);
                if (close == std::string_view::npos)
                    return std::nullopt;
                name = std::string(word.substr(i + 2, close - i - 2));
                i = close;
            } else {
                std::size_t end = i + 1;
                while (end < word.size() && (std::isalnum(static_cast<unsigned char>(word[end])) || word[end] == '_'))
                    ++end;
                name = std::string(word.substr(i + 1, end - i - 1));
                i = end - 1;
            }
            const auto known = variables.find(name);
            if (known == variables.end())
                return std::nullopt;
            out += known->second;
        } else {
            out += c;
        }
    }
    if (quote)
        return std::nullopt;
    return out;
}

// The first word of `text` and the rest after it: a word ends at a blank
// outside quotes.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text)
{
    char quote = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ' ' || c == '\t' || c == ';') {
            break;
        }
    }
    return {text.substr(0, i), text.substr(i)};
}

bool isName(std::string_view text)
{
    return !text.empty() && !std::isdigit(static_cast<unsigned char>(text.front()))
        && std::all_of(
            text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

constexpr int maxEntryDepth = 8;

// Adds `folder` and the folders below it, depth first by name, each real
// folder once: links leading back up would make copies without end.
void walk(const fs::path& folder, const fs::path& relative, int depth, std::set<FolderIdentity>& visited,
    std::vector<EntryFolder>& found)
{
    const auto identity = folderIdentity(folder);
    if (!identity || !visited.insert(*identity).second)
        return;
    found.push_back({folder, relative});
    if (depth == maxEntryDepth)
        return;
    std::vector<std::string> subfolders;
    const Listing listing(folder);
    for (const auto& named : listing.names()) {
        if (named.folder)
            subfolders.push_back(named.name);
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const auto& subfolder : subfolders)
        walk(folder / subfolder, relative / subfolder, depth + 1, visited, found);
}

// Reads the apps of `listed` (desktop ids and their entries) and hands them
// to `found` in that order; false once `found` said to stop. Reading an
// entry is mostly waiting for the system (the entry, its program, the
// script that may be), so a few threads read entries at once, each with
// programs of its own, the first being this one, which also hands on what
// was read in order. The others read ahead of it by at most `window`
// entries, so that few apps are kept at once however many there are.
bool readEach(const std::vector<Listed>& listed, const std::vector<std::string>& locales,
    const IconFinder& icons, std::vector<Programs>& programs, const std::function<bool(DesktopApp&&)>& found)
{
    constexpr std::size_t window = 1024;
    // Below this many entries a thread costs more than it saves.
    constexpr std::size_t entriesPerThread = 64;
    const std::size_t total = listed.size();
    if (total == 0)
        return true;
    struct Slot {
        std::optional<DesktopApp> app;
        bool read = false;
    };
    std::vector<Slot> ring(std::min(window, total));
    std::mutex mutex;
    std::condition_variable readOne; // a slot was read
    std::condition_variable handedOn; // a slot is free again, or the reading ends
    std::size_t next = 0; // the next entry to read
    std::size_t done = 0; // the entries handed on
    bool stop = false;
    // Who waits: this thread for the entry it hands on next, the others for
    // room to read ahead, which they are given a quarter of the window at a
    // time, so that they do not wake for each entry handed on.
    bool handing = false;
    std::size_t helpersWaiting = 0;
    const std::size_t slack = std::max<std::size_t>(ring.size() / 4, 1);
    std::vector<std::optional<BundleFiles::ReadFailures::Failure>> failed(programs.size());

    // Reads entry `i` (claimed with the mutex held, which is released meanwhile).
    const auto readEntry = [&](std::unique_lock<std::mutex>& lock, std::size_t i, std::size_t reader) {
        lock.unlock();
        std::optional<DesktopApp> app;
        std::exception_ptr thrown;
        try {
            app = appOf(listed[i], locales, icons, programs[reader]);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        Slot& slot = ring[i % ring.size()];
        slot.app = std::move(app);
        slot.read = true;
        if (handing)
            readOne.notify_one();
        if (thrown)
            std::rethrow_exception(thrown);
    };
    const auto claimable = [&] { return next < total && next < done + ring.size(); };
    const auto help = [&](std::size_t reader) {
        const BundleFiles::ReadFailures failures;
        std::unique_lock lock(mutex);
        try {
            while (!stop && next < total) {
                if (claimable()) {
                    readEntry(lock, next++, reader);
                    continue;
                }
                ++helpersWaiting;
                handedOn.wait(lock, [&] { return stop || next >= total || next + slack <= done + ring.size(); });
                --helpersWaiting;
            }
        } catch (const std::exception& error) {
            // Out of memory, as a rule: on this thread it would end the
            // program; here it fails the reading, as it would alone. The
            // entry it was reading counts as read, without an app.
            BundleFiles::ReadFailures::note(BundleFiles::ReadFailures::Failure{{}, error.what()});
        }
        if (lock.owns_lock())
            lock.unlock();
        failed[reader] = failures.first();
        // What it learnt of the programs is let go here, by the thread that
        // made it, alongside the others.
        programs[reader] = Programs();
    };

    std::vector<std::jthread> helpers;
    const auto finish = [&] {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        handedOn.notify_all();
        helpers.clear();
        // What the other threads could not read is this reading's failure.
        for (const auto& failure : failed) {
            if (failure)
                BundleFiles::ReadFailures::note(*failure);
        }
    };
    for (std::size_t reader = 1; reader < programs.size() && reader * entriesPerThread < total; ++reader) {
        // A thread the system will not start leaves its share to the others.
        try {
            helpers.emplace_back(help, reader);
        } catch (const std::system_error&) {
            break;
        }
    }
    try {
        std::vector<std::optional<DesktopApp>> batch;
        for (std::size_t i = 0; i < total;) {
            batch.clear();
            {
                std::unique_lock lock(mutex);
                const Slot& slot = ring[i % ring.size()];
                // Reads what is left to read rather than waiting for it.
                while (!slot.read) {
                    if (claimable()) {
                        readEntry(lock, next++, 0);
                    } else {
                        handing = true;
                        readOne.wait(lock, [&] { return slot.read; });
                        handing = false;
                    }
                }
                // Every entry read from there on, at once.
                for (; i < total && ring[i % ring.size()].read; ++i, ++done) {
                    batch.push_back(std::move(ring[i % ring.size()].app));
                    ring[i % ring.size()] = Slot{};
                }
                if (helpersWaiting > 0 && next + slack <= done + ring.size())
                    handedOn.notify_all();
            }
            for (auto& app : batch) {
                if (app && !found(std::move(*app))) {
                    finish();
                    return false;
                }
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return true;
}

} // namespace

std::optional<FolderIdentity> folderIdentity(const fs::path& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::vector<EntryFolder> entryFolders(const std::vector<fs::path>& folders, const std::vector<fs::path>& excluded)
{
    std::set<FolderIdentity> left;
    for (const auto& folder : excluded) {
        if (const auto identity = folderIdentity(folder))
            left.insert(*identity);
    }
    std::vector<EntryFolder> found;
    for (const auto& folder : folders) {
        // Each applications folder counts whole, though another one may
        // have reached some of its folders already: desktop ids are
        // relative to the applications folder.
        std::set<FolderIdentity> visited = left;
        walk(folder, fs::path(), 0, visited, found);
    }
    return found;
}

std::vector<fs::path> folders()
{
    std::vector<fs::path> result{XdgPaths::dataHome() / "applications"};
    for (const auto& dir : XdgPaths::dataDirs())
        result.push_back(dir / "applications");
    return result;
}

std::vector<DesktopApp> scan(const std::vector<fs::path>& folders, const std::vector<std::string>& locales,
    const std::vector<fs::path>& excluded)
{
    std::vector<DesktopApp> apps;
    scan(folders, locales, excluded, [&](DesktopApp&& app) {
        apps.push_back(std::move(app));
        return true;
    });
    return apps;
}

void scan(const std::vector<fs::path>& folders, const std::vector<std::string>& locales,
    const std::vector<fs::path>& excluded, const std::function<bool(DesktopApp&&)>& found)
{
    const IconFinder icons(folders);
    std::vector<Programs> programs(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8));
    std::unordered_set<std::string> seen;
    for (const auto& folder : folders) {
        std::vector<std::unique_ptr<Listing>> listings; // open while their entries are read
        std::vector<Listed> entries;
        for (const auto& entryFolder : entryFolders({folder}, excluded)) {
            const Listing& listing = *listings.emplace_back(std::make_unique<Listing>(entryFolder.path));
            const std::string prefix
                = entryFolder.relative.empty() ? std::string() : DesktopEntry::desktopID(entryFolder.relative) + "-";
            for (const auto& named : listing.names()) {
                if (!named.file || !named.name.ends_with(".desktop") || named.name == ".desktop")
                    continue;
                const std::string& folderPath = entryFolder.path.native();
                entries.push_back({prefix + named.name,
                    folderPath + (folderPath.ends_with('/') ? "" : "/") + named.name, listing.descriptor(),
                    named.name});
            }
        }
        // By desktop id; of one id the first found.
        std::stable_sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) { return a.id < b.id; });
        std::vector<Listed> listed;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Not when a more important folder has this desktop id.
            if ((i == 0 || entries[i].id != entries[i - 1].id) && seen.insert(entries[i].id).second)
                listed.push_back(std::move(entries[i]));
        }
        if (!readEach(listed, locales, icons, programs, found))
            return;
    }
}

std::optional<fs::path> findProgram(const std::string& program)
{
    return findIn(program, searchPath(), nullptr);
}

// A wrapper is short; anything longer is no wrapper.
constexpr std::size_t longestWrapper = 64 * 1024;

std::optional<fs::path> wrapperTarget(const fs::path& script)
{
    const auto content = BundleFiles::readFile(script, longestWrapper);
    if (!content)
        return std::nullopt;
    return wrapperTargetIn(*content);
}

namespace {

std::optional<fs::path> wrapperTargetIn(std::string_view content)
{
    constexpr std::size_t longest = longestWrapper;
    std::string_view unread(content);
    const auto nextLine = [&](std::string_view& line) {
        if (unread.empty())
            return false;
        const auto end = unread.find('\n');
        line = unread.substr(0, end);
        unread = end == std::string_view::npos ? std::string_view() : unread.substr(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || !line.starts_with("#!"))
        return std::nullopt;
    std::map<std::string, std::string> variables;
    std::size_t read = line.size();
    while (nextLine(line) && (read += line.size()) < longest) {
        std::string_view text = Ascii::trimmed(line, blanks);
        if (text.empty() || text.front() == '#')
            continue;
        if (text.starts_with("export "))
            text = Ascii::trimmed(text.substr(7), blanks);
        const auto [word, rest] = firstWord(text);
        if (word == "exec") {
            const auto target = expandWord(firstWord(Ascii::trimmed(rest, blanks)).first, variables);
            if (target && !target->empty() && target->front() == '/' && isExecutableFile(*target))
                return resolved(*target);
            continue;
        }
        // NAME=value alone on its line.
        const auto equals = word.find('=');
        if (equals == std::string_view::npos || !isName(word.substr(0, equals))
            || !Ascii::trimmed(rest, blanks).empty())
            continue;
        if (auto value = expandWord(word.substr(equals + 1), variables))
            variables[std::string(word.substr(0, equals))] = std::move(*value);
        else
            variables.erase(std::string(word.substr(0, equals)));
    }
    return std::nullopt;
}

} // namespace

} // namespace quarn::DesktopApps
