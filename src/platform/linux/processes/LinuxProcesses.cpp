#include "platform/linux/processes/LinuxProcesses.h"

#include "core/KnownApps.h"
#include "platform/StreamFile.h"
#include "platform/linux/LinuxApps.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/processes/SessionScopes.h"
#include "platform/linux/x11/X11.h"
#include "platform/linux/xdg/DesktopApps.h"
#include "platform/linux/xdg/DesktopEntry.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// The words of a file of NUL-ended words (/proc/PID/cmdline, environ).
std::vector<std::string_view> wordsOf(std::string_view text)
{
    std::vector<std::string_view> words;
    for (std::string_view rest = text; !rest.empty();) {
        const auto end = rest.find('\0');
        words.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return words;
}

std::optional<ProcessID> number(std::string_view text)
{
    ProcessID value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The files of /proc read while a Readings object of this thread lives.
struct KeptReadings : Processes::Readings {
    KeptReadings();
    ~KeptReadings() override;

    std::unordered_map<std::string, std::optional<std::string>> files;
};

thread_local KeptReadings* keptReadings = nullptr;

KeptReadings::KeptReadings()
{
    keptReadings = this;
}

KeptReadings::~KeptReadings()
{
    keptReadings = nullptr;
}

std::optional<std::string> readProcFileNow(const std::string& path, int* keep = nullptr);
std::optional<std::string> readFromStart(int descriptor);
fs::path readProcLink(const std::string& path, std::error_code& error);

// The files read for every link of every process above its sender (its
// stat and its unit), kept open from one link to the next: read again from
// their start, they cost one call rather than three. A file of /proc stays
// with the process it was opened for: once that has ended, reading it fails
// (it never reads the process that took its number since), and the file at
// the path is opened anew.
class OpenProcFiles {
public:
    OpenProcFiles() = default;
    ~OpenProcFiles()
    {
        for (const auto& file : m_files)
            ::close(file.descriptor);
    }
    OpenProcFiles(const OpenProcFiles&) = delete;
    OpenProcFiles& operator=(const OpenProcFiles&) = delete;

    static bool keeps(std::string_view path) { return path.ends_with("/stat") || path.ends_with("/cgroup"); }

    std::optional<std::string> read(const std::string& path)
    {
        const auto found = std::find_if(
            m_files.begin(), m_files.end(), [&](const File& file) { return file.path == path; });
        if (found != m_files.end()) {
            found->used = ++m_clock;
            if (auto content = readFromStart(found->descriptor))
                return content;
            ::close(found->descriptor);
            m_files.erase(found);
        }
        int descriptor = -1;
        auto content = readProcFileNow(path, &descriptor);
        if (descriptor >= 0)
            keep(path, descriptor);
        return content;
    }

private:
    // Enough for the processes above a few senders, few enough to leave
    // the program its descriptors.
    static constexpr std::size_t limit = 32;

    struct File {
        std::string path;
        int descriptor = -1;
        std::uint64_t used = 0;
    };

    void keep(const std::string& path, int descriptor)
    {
        if (m_files.size() >= limit) {
            const auto oldest = std::min_element(
                m_files.begin(), m_files.end(), [](const File& a, const File& b) { return a.used < b.used; });
            ::close(oldest->descriptor);
            m_files.erase(oldest);
        }
        m_files.push_back({path, descriptor, ++m_clock});
    }

    std::vector<File> m_files;
    std::uint64_t m_clock = 0;
};

// A file of /proc, read once while its readings are kept. `again` when it
// may well be read for the next link too.
std::optional<std::string> readProcFile(const std::string& path, bool again = true)
{
    if (!keptReadings)
        return readProcFileNow(path);
    if (const auto found = keptReadings->files.find(path); found != keptReadings->files.end())
        return found->second;
    // Kept open only for the walks that keep their readings.
    thread_local OpenProcFiles open;
    auto content = again && OpenProcFiles::keeps(path) ? open.read(path) : readProcFileNow(path);
    keptReadings->files.emplace(path, content);
    return content;
}

// Where a symbolic link of /proc points, read once while the readings are
// kept (with the files: a path is either); none when it cannot be read.
std::optional<std::string> readProcLinkOnce(const std::string& path)
{
    if (keptReadings) {
        if (const auto found = keptReadings->files.find(path); found != keptReadings->files.end())
            return found->second;
    }
    std::error_code error;
    std::optional<std::string> target = readProcLink(path, error).native();
    if (error)
        target.reset();
    if (keptReadings)
        keptReadings->files.emplace(path, target);
    return target;
}

// A file of /proc (stat, cmdline, cgroup, environ). Each is made whole by
// the reads that give it, and a read that leaves room in the buffer has
// reached its end: the text of most takes one read, the read that would
// only see the end is saved, and so is the check that it is a regular file
// (the kernel's files are). A link's sender and its ancestors are read this
// way for each link.
// With `keep`, the file read whole is left open there (else -1).
std::optional<std::string> readProcFileNow(const std::string& path, int* keep)
{
    int descriptor = -1;
    do
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return std::nullopt;
    auto content = readFromStart(descriptor);
    if (keep && content)
        *keep = descriptor;
    else
        ::close(descriptor);
    return content;
}

// The whole of an open file, read from its start whatever was read before.
std::optional<std::string> readFromStart(int descriptor)
{
    std::string content;
    char piece[4096];
    for (;;) {
        const ssize_t count = ::pread(descriptor, piece, sizeof piece, off_t(content.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        content.append(piece, std::size_t(count));
        if (std::size_t(count) < sizeof piece)
            return content;
    }
}

// Where a symbolic link of /proc (exe, cwd) points, in one call; an error
// when it cannot be read.
fs::path readProcLink(const std::string& path, std::error_code& error)
{
    char target[PATH_MAX];
    const ssize_t count = ::readlink(path.c_str(), target, sizeof target);
    if (count < 0 || std::size_t(count) >= sizeof target) {
        error = std::error_code(count < 0 ? errno : ENAMETOOLONG, std::generic_category());
        return {};
    }
    error.clear();
    return fs::path(std::string(target, std::size_t(count)));
}

// The path `path` stands for, every link on the way followed, as the kernel
// resolved it when opening it: a few calls however deep the path is.
// `settled`, when given, is cleared where the answer is none for a failure
// that may pass (rather than for there being nothing at the path).
std::optional<fs::path> resolvedPath(const fs::path& path, bool* settled = nullptr)
{
    const int descriptor = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (descriptor < 0) {
        if (settled && errno != ENOENT && errno != ENOTDIR)
            *settled = false;
        return std::nullopt;
    }
    std::error_code error;
    fs::path resolved = readProcLink("/proc/self/fd/" + std::to_string(descriptor), error);
    ::close(descriptor);
    if (error) {
        if (settled)
            *settled = false;
        return std::nullopt;
    }
    return resolved;
}

// The number of the descriptor a path names from the side of the process
// that opens it (/dev/fd/N, /proc/self/fd/N, /dev/stdin), if it names one.
std::optional<std::string> ownDescriptor(std::string_view path)
{
    if (path == "/dev/stdin")
        return "0";
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (!path.starts_with(folder))
            continue;
        const std::string_view number = path.substr(folder.size());
        if (number.empty() || number.size() > 9
            || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::string(number);
    }
    return std::nullopt;
}

// The first `count` fields of /proc/PID/stat after the command name (which
// may hold spaces and parentheses), field 3 (the state) first; none when it
// has fewer.
std::optional<std::vector<std::string_view>> fieldsAfterName(std::string_view stat, std::size_t count)
{
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> fields;
    fields.reserve(count);
    for (std::string_view rest = stat.substr(close + 1); fields.size() < count;) {
        const auto start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos)
            return std::nullopt;
        rest = rest.substr(start);
        const auto end = std::min(rest.find_first_of(" \n"), rest.size());
        fields.push_back(rest.substr(0, end));
        rest = rest.substr(end);
    }
    return fields;
}

// A field that is a number and nothing else.
template <typename Number> std::optional<Number> numberField(std::string_view field)
{
    Number value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

// The fields of /proc/PID/stat after the command name: the state, then
// the parent, group and session ids, of which the first `count`.
struct StatFields {
    char state = 0;
    std::vector<ProcessID> ids;
};

std::optional<StatFields> statFields(std::string_view stat, std::size_t count)
{
    // "pid (comm) state ppid pgrp session ..."
    const auto fields = fieldsAfterName(stat, count + 1);
    if (!fields)
        return std::nullopt;
    StatFields parsed{fields->front().front(), {}};
    for (std::size_t i = 1; i <= count; ++i) {
        const auto id = numberField<ProcessID>((*fields)[i]);
        if (!id)
            return std::nullopt;
        parsed.ids.push_back(*id);
    }
    return parsed;
}

// The applications of the processes `pids` (in window-list order, one per
// window, or in the order of their ids), each application once at its first
// place; processes of no application are left out.
std::vector<RunningApplication> applicationsOf(
    const std::vector<ProcessID>& pids, const std::function<std::optional<RunningApplication>(ProcessID)>& application)
{
    std::vector<RunningApplication> result;
    std::vector<ProcessID> seen;
    for (const auto pid : pids) {
        if (std::find(seen.begin(), seen.end(), pid) != seen.end())
            continue;
        seen.push_back(pid);
        const auto app = application(pid);
        if (!app)
            continue;
        // Every window and every process of one application make one entry.
        const bool listed = std::any_of(result.begin(), result.end(),
            [&](const RunningApplication& other) { return other.bundleLocation == app->bundleLocation; });
        if (!listed)
            result.push_back(*app);
    }
    return result;
}

// The Flatpak app a sandboxed process belongs to, as the sandbox tells it
// in its /.flatpak-info ("name" in the [Application] group), at `info`.
// `settled` as for resolvedPath.
std::optional<std::string> flatpakInfoName(const fs::path& info, bool* settled = nullptr)
{
    FileIO::FileFailure failure = FileIO::FileFailure::missing;
    const auto text = FileIO::readStream(info, std::numeric_limits<std::size_t>::max() - 1, &failure);
    if (!text) {
        if (settled && failure == FileIO::FileFailure::failed)
            *settled = false;
        return std::nullopt;
    }
    bool inApplication = false;
    for (std::string_view rest(*text); !rest.empty();) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.starts_with("["))
            inApplication = line.starts_with("[Application]");
        else if (inApplication && line.starts_with("name="))
            return std::string(line.substr(5));
    }
    return std::nullopt;
}

// The id (without ".desktop") of the desktop entry at `entry`: its path
// below the applications folder it is in, else its name.
std::optional<std::string> desktopIDOf(const fs::path& entry)
{
    if (!entry.is_absolute() || entry.extension() != ".desktop")
        return std::nullopt;
    std::string id = entry.filename().string();
    const fs::path normal = entry.lexically_normal();
    for (const auto& folder : DesktopApps::folders()) {
        const fs::path relative = normal.lexically_relative(folder.lexically_normal());
        if (!relative.empty() && *relative.begin() != "..") {
            id = DesktopEntry::desktopID(relative);
            break;
        }
    }
    id.resize(id.size() - std::string_view(".desktop").size());
    return id;
}

} // namespace

// What stays true of a process while it runs one program: the script an
// interpreter runs and the file that leads to, and the Flatpak app of its
// sandbox. Each is read when first asked.
struct LinuxProcesses::ProgramFacts {
    // The record of an app's start in the environment it was started with
    // (GIO_LAUNCHED_DESKTOP_FILE, and _PID when there).
    struct Launch {
        std::string entry;
        std::optional<std::string> pid;
    };

    std::optional<std::optional<fs::path>> script;
    std::optional<std::optional<fs::path>> resolvedScript;
    std::optional<std::optional<std::string>> sandboxApp;
    std::optional<std::optional<Launch>> launch;
};

namespace {

// The fact kept in `known`, else what `read` finds, kept there unless `read`
// says (clearing the flag it is given) that a failure which may pass left
// it unknown.
template <typename T, typename Read>
std::optional<T> once(std::optional<std::optional<T>>& known, Read read)
{
    if (known)
        return *known;
    bool settled = true;
    std::optional<T> value = read(&settled);
    if (settled)
        known = value;
    return value;
}

} // namespace

// What is known of the program a process runs, and what tells it.
struct LinuxProcesses::ProgramRecord {
    ProcessID pid = 0;
    fs::path executable; // empty when it cannot be read
    std::optional<ProgramMark> mark;
    ProgramFacts facts;
};

// The facts of the programs processes ran when last asked, each with what
// tells that program from the next one its process runs.
struct LinuxProcesses::KnownPrograms {
    struct Known {
        ProgramMark mark;
        std::string executable;
        ProgramFacts facts;
    };
    // Enough for the processes above a few senders; beyond, all is read anew.
    static constexpr std::size_t limit = 256;

    std::optional<ProgramFacts> recall(ProcessID pid, const ProgramMark& mark, const std::string& executable)
    {
        const std::lock_guard lock(mutex);
        const auto found = programs.find(pid);
        if (found == programs.end() || found->second.mark != mark || found->second.executable != executable)
            return std::nullopt;
        return found->second.facts;
    }

    void keep(ProcessID pid, const ProgramMark& mark, const std::string& executable, const ProgramFacts& facts)
    {
        const std::lock_guard lock(mutex);
        if (programs.size() >= limit && !programs.contains(pid))
            programs.clear();
        programs.insert_or_assign(pid, Known{mark, executable, facts});
    }

    std::mutex mutex;
    std::unordered_map<ProcessID, Known> programs;
};

LinuxProcesses::ProgramRecord LinuxProcesses::recallProgram(
    ProcessID pid, const std::optional<std::string>& executable) const
{
    ProgramRecord program{pid, {}, std::nullopt, {}};
    if (!executable)
        return program;
    program.executable = *executable;
    if (const auto stat = readProcFile(fileOf(pid, "stat")))
        program.mark = programMarkInStat(*stat);
    if (program.mark) {
        if (auto known = m_programs->recall(pid, *program.mark, *executable))
            program.facts = std::move(*known);
    }
    return program;
}

void LinuxProcesses::keepProgram(const ProgramRecord& program) const
{
    // Kept for the walks from a link's sender, which keep their readings:
    // listing every process of the session would crowd them out.
    if (program.mark && keptReadings)
        m_programs->keep(program.pid, *program.mark, program.executable.native(), program.facts);
}

LinuxProcesses::LinuxProcesses(const LinuxApps* apps, fs::path procRoot)
    : m_apps(apps)
    , m_procRoot(std::move(procRoot))
    , m_programs(std::make_shared<KnownPrograms>())
{
}

std::unique_ptr<Processes::Readings> LinuxProcesses::keepThreadReadings()
{
    if (keptReadings)
        return nullptr;
    return std::make_unique<KeptReadings>();
}

std::string LinuxProcesses::fileOf(ProcessID pid, std::string_view name) const
{
    // Plain text: a path object would take each of these apart again.
    std::string path = m_procRoot.native();
    path += '/';
    path += std::to_string(pid);
    path += '/';
    path += name;
    return path;
}

// The script an interpreter runs is its first argument that is no option,
// when that names a file (a shell started from a bundle's script executable
// has the script there).
std::optional<fs::path> LinuxProcesses::scriptOf(ProcessID pid, bool* settled) const
{
    // A failure that may pass leaves the question open.
    const auto unsettled = [settled] {
        if (settled)
            *settled = false;
        return std::nullopt;
    };
    const auto cmdline = readProcFile(fileOf(pid, "cmdline"));
    if (!cmdline)
        return unsettled();
    const auto arguments = wordsOf(*cmdline);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].empty() || arguments[i].front() == '-')
            continue;
        fs::path script(arguments[i]);
        std::error_code error;
        if (const auto descriptor = ownDescriptor(arguments[i])) {
            // Read through one of the process's own descriptors (a shell's
            // process substitution hands scripts so): the file it has open
            // there, not the one this program has under that number.
            script = readProcLink(fileOf(pid, "fd/" + *descriptor), error);
            if (error == std::errc::no_such_file_or_directory)
                return std::nullopt; // nothing open there
            if (error)
                return unsettled();
        } else if (script.is_relative()) {
            const auto cwd = readProcLink(fileOf(pid, "cwd"), error);
            if (error)
                return unsettled();
            script = cwd / script;
        }
        if (!fs::is_regular_file(script, error)) {
            // No file there is an answer (most first words are no file).
            const bool missing = !error || error == std::errc::no_such_file_or_directory
                || error == std::errc::not_a_directory;
            return missing ? std::nullopt : unsettled();
        }
        return script;
    }
    return std::nullopt;
}

std::optional<RunningApplication> LinuxProcesses::runningApplication(ProcessID pid) const
{
    if (pid <= 0)
        return std::nullopt;
    std::optional<fs::path> bundle;
    const auto executable = readProcLinkOnce(fileOf(pid, "exe"));
    if (executable)
        bundle = BundleFiles::enclosingBundle(*executable);
    if (!bundle) {
        // A sender's ancestors are asked of again for each link: what stays
        // true while a process runs its program is read once for it.
        auto program = recallProgram(pid, executable);
        const auto script = once(program.facts.script, [&](bool* settled) { return scriptOf(pid, settled); });
        if (script)
            bundle = BundleFiles::enclosingBundle(*script);
        const auto app = bundle ? std::nullopt : desktopApplication(pid, program.executable, script, program.facts);
        keepProgram(program);
        if (!bundle)
            return app;
    }
    RunningApplication app{pid, bundle->string(), std::nullopt};
    if (const auto info = m_apps ? m_apps->bundleAt(bundle->string()) : BundleFiles::read(*bundle))
        app.bundleIdentifier = info->identifier;
    return app;
}

std::optional<RunningApplication> LinuxProcesses::desktopApplication(ProcessID pid, const fs::path& executable,
    const std::optional<fs::path>& script, ProgramFacts& facts) const
{
    if (!m_apps)
        return std::nullopt;
    std::optional<BundleInfo> app;
    // In a sandbox the program's path is the sandbox's: its unit tells.
    if (const auto cgroup = readProcFile(fileOf(pid, "cgroup"))) {
        using Kind = SessionScopes::UnitApp::Kind;
        if (const auto unit = SessionScopes::appInCgroup(*cgroup); unit && unit->kind == Kind::flatpak)
            app = m_apps->flatpakApp(unit->id);
        else if (unit && unit->kind == Kind::snap)
            app = m_apps->snapApp(unit->id);
    }
    if (!app) {
        const auto sandboxApp = once(facts.sandboxApp,
            [&](bool* settled) { return flatpakInfoName(fileOf(pid, "root/.flatpak-info"), settled); });
        if (sandboxApp)
            app = m_apps->flatpakApp(*sandboxApp);
    }
    // Entries that start one program differ in the arguments they give it.
    std::vector<std::string> arguments;
    if (!app) {
        if (const auto cmdline = readProcFile(fileOf(pid, "cmdline"))) {
            const auto words = wordsOf(*cmdline);
            for (std::size_t i = 1; i < words.size(); ++i)
                arguments.emplace_back(words[i]);
        }
    }
    if (!app && script) {
        const auto resolved
            = once(facts.resolvedScript, [&](bool* settled) { return resolvedPath(*script, settled); });
        if (resolved)
            app = m_apps->appRunning(*resolved, arguments);
    }
    if (!app && !executable.empty()) {
        // A program replaced since it started shows as "path (deleted)".
        std::string path = executable.string();
        if (path.ends_with(" (deleted)"))
            path.resize(path.size() - std::string_view(" (deleted)").size());
        app = m_apps->appRunning(path, arguments);
    }
    if (!app)
        return std::nullopt;
    return RunningApplication{pid, app->location, app->identifier};
}

std::optional<RunningApplication> LinuxProcesses::entryApplication(ProcessID pid, const std::string& desktopID) const
{
    if (!m_apps || desktopID.empty())
        return std::nullopt;
    // The apps index knows the desktop's apps by the identifiers the tables use.
    const auto app = m_apps->appWithBundleID(KnownApps::identifierForDesktopID(desktopID));
    if (!app)
        return std::nullopt;
    return RunningApplication{pid, app->location, app->identifier};
}

std::optional<RunningApplication> LinuxProcesses::scopeApplication(ProcessID pid) const
{
    if (pid <= 0 || !m_apps)
        return std::nullopt;
    const auto cgroup = readProcFile(fileOf(pid, "cgroup"));
    const auto unit = cgroup ? SessionScopes::appInCgroup(*cgroup) : std::nullopt;
    if (!unit)
        return std::nullopt;
    std::optional<BundleInfo> app;
    switch (unit->kind) {
    case SessionScopes::UnitApp::Kind::desktopEntry:
        return entryApplication(pid, unit->id);
    case SessionScopes::UnitApp::Kind::flatpak:
        app = m_apps->flatpakApp(unit->id);
        break;
    case SessionScopes::UnitApp::Kind::snap:
        app = m_apps->snapApp(unit->id);
        break;
    }
    if (!app)
        return std::nullopt;
    return RunningApplication{pid, app->location, app->identifier};
}

std::optional<RunningApplication> LinuxProcesses::launchedApplication(ProcessID pid) const
{
    if (pid <= 0)
        return std::nullopt;
    auto program = recallProgram(pid, readProcLinkOnce(fileOf(pid, "exe")));
    const auto launch = once(program.facts.launch, [&](bool* settled) -> std::optional<ProgramFacts::Launch> {
        // Another user's environment cannot be read; this user's can, for
        // as long as the process runs. What it was started with stays.
        const auto environ = readProcFile(fileOf(pid, "environ"));
        if (!environ) {
            *settled = false;
            return std::nullopt;
        }
        std::optional<std::string_view> entry, launched;
        for (const auto word : wordsOf(*environ)) {
            if (word.starts_with("GIO_LAUNCHED_DESKTOP_FILE="))
                entry = word.substr(std::string_view("GIO_LAUNCHED_DESKTOP_FILE=").size());
            else if (word.starts_with("GIO_LAUNCHED_DESKTOP_FILE_PID="))
                launched = word.substr(std::string_view("GIO_LAUNCHED_DESKTOP_FILE_PID=").size());
        }
        if (!entry)
            return std::nullopt;
        return ProgramFacts::Launch{
            std::string(*entry), launched ? std::optional<std::string>(std::string(*launched)) : std::nullopt};
    });
    keepProgram(program);
    if (!launch)
        return std::nullopt;
    // Set for this very process, the record names the app it was started
    // as (this program, when the desktop started it for a link), not the
    // sender it inherits from.
    if (launch->pid && number(*launch->pid) == pid)
        return std::nullopt;
    const auto id = desktopIDOf(fs::path(launch->entry));
    return id ? entryApplication(pid, *id) : std::nullopt;
}

std::optional<ProcessID> LinuxProcesses::parentPID(ProcessID pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const auto stat = readProcFile(fileOf(pid, "stat"));
    if (!stat)
        return std::nullopt;
    return parentInStat(*stat);
}

std::optional<ProcessID> LinuxProcesses::parentInStat(std::string_view stat)
{
    const auto fields = statFields(stat, 1);
    if (!fields)
        return std::nullopt;
    return fields->ids[0];
}

std::optional<ProcessSession> LinuxProcesses::sessionInStat(std::string_view stat)
{
    const auto fields = statFields(stat, 3);
    if (!fields)
        return std::nullopt;
    return ProcessSession{fields->ids[1], fields->ids[2]};
}

std::optional<LinuxProcesses::ProgramMark> LinuxProcesses::programMarkInStat(std::string_view stat)
{
    // After the command name: the state is field 3, the kernel's flags 9,
    // the start time 22 and the start of the arguments 48. Where the
    // program's memory is not laid out at random (the flag that says so is
    // set anew at each exec), its arguments may lie where the last
    // program's did.
    constexpr unsigned long long randomized = 0x00400000; // PF_RANDOMIZE
    const auto fields = fieldsAfterName(stat, 48 - 2);
    if (!fields)
        return std::nullopt;
    const auto field = [&](std::size_t number) { return numberField<unsigned long long>((*fields)[number - 3]); };
    const auto flags = field(9);
    const auto startTime = field(22);
    const auto argumentsStart = field(48);
    if (!flags || !startTime || !argumentsStart || *argumentsStart == 0 || !(*flags & randomized))
        return std::nullopt;
    return ProgramMark{*startTime, *argumentsStart};
}

std::optional<ProcessSession> LinuxProcesses::sessionOf(ProcessID pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const auto stat = readProcFile(fileOf(pid, "stat"));
    const auto fields = stat ? statFields(*stat, 3) : std::nullopt;
    // A process that has ended but is not reaped yet keeps its ids.
    if (!fields || fields->state == 'Z' || fields->state == 'X')
        return std::nullopt;
    return ProcessSession{fields->ids[1], fields->ids[2]};
}

std::vector<ProcessID> LinuxProcesses::userProcesses() const
{
    std::vector<ProcessID> pids;
    const uid_t user = geteuid();
    std::error_code error;
    for (fs::directory_iterator it(m_procRoot, error), end; !error && it != end; it.increment(error)) {
        const auto pid = number(it->path().filename().native());
        struct stat status { };
        if (pid && *pid > 0 && ::stat(it->path().c_str(), &status) == 0 && status.st_uid == user)
            pids.push_back(*pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::vector<ProcessID> LinuxProcesses::groupMembers(ProcessID group) const
{
    std::vector<ProcessID> members;
    if (group <= 0)
        return members;
    for (const auto pid : userProcesses()) {
        if (const auto session = sessionOf(pid); session && session->group == group)
            members.push_back(pid);
    }
    return members;
}

std::optional<ProcessID> LinuxProcesses::senderOf(ProcessID launcher) const
{
    if (launcher <= 0)
        return std::nullopt;
    // Its parent and its session from one reading. A launcher sends one
    // request and ends.
    const auto stat = readProcFile(fileOf(launcher, "stat"), false);
    const auto fields = stat ? statFields(*stat, 3) : std::nullopt;
    if (!fields)
        return std::nullopt;
    const ProcessID parent = fields->ids[0];
    if (parent <= 1)
        return launcher;
    // An app and what it starts share its session; the subreaper that
    // adopts an orphan (the user's service manager) has one of its own. A
    // process that has ended but is not reaped yet tells nothing of it.
    const bool ended = fields->state == 'Z' || fields->state == 'X';
    const auto parents = sessionOf(parent);
    if (!ended && parents && fields->ids[2] != parents->session)
        return launcher;
    return parent;
}

ProcessID LinuxProcesses::ownSender() const
{
    return senderOf(ProcessID(getpid())).value_or(0);
}

std::optional<RunningApplication> LinuxProcesses::frontmostApplication() const
{
    const auto x11 = X11::connect();
    if (!x11)
        return std::nullopt;
    const auto activeWindow = X11::atom(x11->get(), "_NET_ACTIVE_WINDOW");
    const auto wmPID = X11::atom(x11->get(), "_NET_WM_PID");
    if (!activeWindow || !wmPID)
        return std::nullopt;
    const auto window = X11::cardinals(x11->get(), x11->root, *activeWindow, XCB_ATOM_WINDOW);
    if (!window || window->empty() || window->front() == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto pid = X11::windowPID(x11->get(), window->front(), *wmPID);
    if (!pid)
        return std::nullopt;
    return runningApplication(*pid);
}

std::vector<RunningApplication> LinuxProcesses::regularApplications() const
{
    auto windows = windowApplications();
    // X11 tells of every app's windows only where it is the display server.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (windows && !(wayland && *wayland))
        return std::move(*windows);
    auto apps = windows.value_or(std::vector<RunningApplication>{});
    for (auto& app : sessionApplications()) {
        const bool listed = std::any_of(apps.begin(), apps.end(),
            [&](const RunningApplication& other) { return other.bundleLocation == app.bundleLocation; });
        if (!listed)
            apps.push_back(std::move(app));
    }
    return apps;
}

std::vector<RunningApplication> LinuxProcesses::sessionApplications() const
{
    if (!m_apps)
        return {};
    // Apps kept out of the menus are the desktop's own parts and helpers.
    std::set<std::string> onMenus;
    for (const auto& app : m_apps->installedApps()) {
        if (app.identifier)
            onMenus.insert(*app.identifier);
    }
    const auto regular = [&](const std::optional<RunningApplication>& app) {
        return app && app->bundleIdentifier && onMenus.contains(*app->bundleIdentifier);
    };
    return applicationsOf(userProcesses(), [&](ProcessID pid) -> std::optional<RunningApplication> {
        if (auto app = runningApplication(pid); regular(app))
            return app;
        if (auto app = scopeApplication(pid); regular(app))
            return app;
        return std::nullopt;
    });
}

std::optional<std::vector<RunningApplication>> LinuxProcesses::windowApplications() const
{
    // The window manager lists the top-level windows it manages; helpers
    // without windows never show there. Panels, docks and the desktop are
    // managed windows too, and so are windows that ask to be kept off the
    // taskbar: an application counts only by a window the taskbar shows.
    const auto x11 = X11::connect();
    if (!x11)
        return std::nullopt;
    xcb_connection_t* const connection = x11->get();
    const auto clientList = X11::atom(connection, "_NET_CLIENT_LIST");
    const auto wmPID = X11::atom(connection, "_NET_WM_PID");
    if (!clientList || !wmPID)
        return std::nullopt;
    const auto windows = X11::cardinals(connection, x11->root, *clientList, XCB_ATOM_WINDOW);
    if (!windows)
        return std::nullopt;
    // A name the server has never heard of is on no window.
    const auto atoms = [connection](std::initializer_list<const char*> names) {
        std::vector<xcb_atom_t> found;
        for (const char* name : names) {
            if (const auto atom = X11::atom(connection, name))
                found.push_back(*atom);
        }
        return found;
    };
    const auto windowType = X11::atom(connection, "_NET_WM_WINDOW_TYPE");
    const auto windowState = X11::atom(connection, "_NET_WM_STATE");
    const auto leftOutTypes = atoms({"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"});
    const auto leftOutStates = atoms({"_NET_WM_STATE_SKIP_TASKBAR"});
    const auto carries = [connection](xcb_window_t window, const std::optional<xcb_atom_t>& property,
                             const std::vector<xcb_atom_t>& wanted) {
        if (!property || wanted.empty())
            return false;
        const auto values = X11::cardinals(connection, window, *property, XCB_ATOM_ATOM);
        return values && std::any_of(values->begin(), values->end(), [&](std::uint32_t value) {
            return std::find(wanted.begin(), wanted.end(), value) != wanted.end();
        });
    };

    std::vector<ProcessID> pids;
    for (const auto window : *windows) {
        if (carries(window, windowType, leftOutTypes) || carries(window, windowState, leftOutStates))
            continue;
        if (const auto pid = X11::windowPID(connection, window, *wmPID))
            pids.push_back(*pid);
    }
    return applicationsOf(pids, [this](ProcessID pid) { return runningApplication(pid); });
}

} // namespace quarn
