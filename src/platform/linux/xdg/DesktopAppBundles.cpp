/*
 * Writes each desktop app's bundle to disk. describe() turns a read desktop entry into a
 * BundleInfo. write() builds the Contents tree from it: an icon link under Resources, a shell
 * script under MacOS and an XML Info.plist, after clearing what an earlier bundle left there. Each
 * file is replaced through a ".part-<pid>" file beside it that is renamed into place, and is left
 * alone when it already holds the same text. isWhole() and removeAllBut() let the caller keep
 * bundles as they stand and drop those of apps that are gone; failures are noted through
 * BundleFiles::ReadFailures, not thrown.
 */
#include "platform/linux/xdg/DesktopAppBundles.h"

#include "platform/FileIO.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/xdg/XdgPaths.h"

#include <plist/plist.h>

#include <cerrno>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarn::DesktopAppBundles {
namespace {

// Lets a std::unique_ptr<void> free the plist tree with plist_free on the way out of infoPlist.
struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// An empty vector still gives an array, so QuarnCommand and QuarnCommandTail are always present,
// perhaps empty.
plist_t stringArray(const std::vector<std::string>& values)
{
    plist_t array = plist_new_array();
    for (const auto& value : values)
        plist_array_append_item(array, plist_new_string(value.c_str()));
    return array;
}

std::string infoPlist(const BundleInfo& bundle, const fs::path& entry)
{
    const std::unique_ptr<void, PlistFree> dict(plist_new_dict());
    plist_t root = static_cast<plist_t>(dict.get());
    // identifier and executable are dereferenced unchecked: write() returns false before calling
    // this when either is missing.
    plist_dict_set_item(root, "CFBundleIdentifier", plist_new_string(bundle.identifier->c_str()));
    plist_dict_set_item(root, "CFBundleName", plist_new_string(bundle.displayName.c_str()));
    plist_dict_set_item(root, "CFBundleDisplayName", plist_new_string(bundle.displayName.c_str()));
    plist_dict_set_item(root, "CFBundleExecutable", plist_new_string(bundle.executable->c_str()));
    if (bundle.iconFile)
        plist_dict_set_item(root, "CFBundleIconFile", plist_new_string(bundle.iconFile->c_str()));
    if (!bundle.urlSchemes.empty()) {
        plist_t type = plist_new_dict();
        plist_dict_set_item(type, "CFBundleURLName", plist_new_string(bundle.displayName.c_str()));
        plist_dict_set_item(type, "CFBundleURLSchemes", stringArray(bundle.urlSchemes));
        plist_t types = plist_new_array();
        plist_array_append_item(types, type);
        plist_dict_set_item(root, "CFBundleURLTypes", types);
    }
    plist_dict_set_item(root, "QuarnCommand", stringArray(bundle.command));
    plist_dict_set_item(root, "QuarnCommandTail", stringArray(bundle.commandTail));
    if (bundle.takesSeveral)
        plist_dict_set_item(root, "QuarnCommandTakesSeveral", plist_new_bool(1));
    plist_dict_set_item(root, "QuarnDesktopEntry", plist_new_string(entry.c_str()));
    char* xml = nullptr;
    uint32_t length = 0;
    // The XML is copied by its length, not up to a NUL, and the library's buffer is then freed.
    plist_to_xml(root, &xml, &length);
    std::string text(xml ? xml : "", length);
    plist_to_xml_free(xml);
    return text;
}

std::string shellWord(const std::string& text)
{
    // Single-quotes the word, each quote inside becoming '\'' (close, escaped quote, reopen): it's
    // gives 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The executable: the same command as the Info.plist's, through the shell.
std::string script(const BundleInfo& bundle)
{
    // exec hands the process over to the command, and "$@" sits between head and tail: head
    // {"/usr/bin/foo","--new"} with tail {"--x"} gives exec '/usr/bin/foo' '--new' "$@" '--x'.
    std::string text = "#!/bin/sh\nexec";
    for (const auto& word : bundle.command)
        text += " " + shellWord(word);
    text += " \"$@\"";
    for (const auto& word : bundle.commandTail)
        text += " " + shellWord(word);
    return text + "\n";
}

// Notes the failure and returns false, so callers can write return failed(...).
bool failed(const fs::path& path, std::error_code error)
{
    BundleFiles::ReadFailures::note(path, error);
    return false;
}

bool failed(const fs::path& path)
{
    // Reads errno, so it must come straight after the system call that failed.
    return failed(path, std::error_code(errno, std::generic_category()));
}

// Puts `content` at `path` unless it is there already, through a file
// beside it renamed into place, so a reader never sees half a file. Owner
// only, as every folder on the way that it makes, whatever the umask: the
// workspace runs the command the bundle holds.
bool writeFile(const fs::path& path, const std::string& content, bool executable)
{
    std::error_code error;
    if (BundleFiles::readFile(path, content.size()) == content)
        return true;
    if (!FileIO::makePrivateFolders(path.parent_path()))
        return failed(path.parent_path());
    // The pid in the name keeps two processes from writing through the same part file.
    const fs::path part = path.string() + ".part-" + std::to_string(::getpid());
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, executable ? 0700 : 0600);
    if (fd < 0)
        return failed(part);
    bool written = true;
    // Retries on EINTR and carries on after short writes; any other error, or a write of zero
    // bytes, fails.
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            written = failed(part);
        else
            done += std::size_t(wrote);
    }
    // A close error counts only when writing had gone well, so just one failure is noted.
    if (::close(fd) != 0 && written)
        written = failed(part);
    // A part left by an earlier try keeps its mode through O_TRUNC.
    if (written)
        written = ::chmod(part.c_str(), executable ? 0700 : 0600) == 0 || failed(part);
    if (written)
        fs::rename(part, path, error);
    // On any failure the part file goes; a rename error is noted against the target, while earlier
    // failures were noted already.
    if (!written || error) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return error ? failed(path, error) : false;
    }
    return true;
}

// Makes `link` point to `target`, replacing what is there.
bool linkTo(const fs::path& link, const fs::path& target)
{
    std::error_code error;
    // A link that already points at target is left as it is.
    if (fs::is_symlink(link, error) && fs::read_symlink(link, error) == target)
        return true;
    const fs::path part = link.string() + ".part-" + std::to_string(::getpid());
    // Clears a part left by an earlier try; its error is overwritten by the next call.
    fs::remove(part, error);
    fs::create_symlink(target, part, error);
    if (!error)
        fs::rename(part, link, error);
    return !error || failed(link, error);
}

// Deletes everything in folder but the entry called name; with an empty name nothing is kept.
void removeAllButOne(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    std::vector<fs::path> others;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() != name)
            others.push_back(it->path());
    }
    BundleFiles::ReadFailures::note(folder, error);
    for (const auto& path : others)
        fs::remove_all(path, error);
}

} // namespace

fs::path folder(const std::string& bundleID)
{
    return XdgPaths::dataHome() / bundleID / "Desktop Apps";
}

// The program's own folder is made owner-only first, then the bundles folder beneath it.
bool makeFolder(const fs::path& folder)
{
    // One an earlier run made under a loose umask closes to others.
    return FileIO::makePrivateFolder(folder.parent_path()) && FileIO::makeFolders(folder, true);
}

std::optional<BundleInfo> describe(const fs::path& folder, const DesktopApp& app)
{
    const std::string name = app.identifier + ".app";
    // A leading dot would make a hidden bundle, so such identifiers name none.
    if (app.identifier.starts_with(".") || !BundleFiles::isPlainFileName(name))
        return std::nullopt;
    // Drops ".desktop": "org.foo.Bar.desktop" gives the executable "org.foo.Bar", or "run" when
    // that is no plain file name.
    const std::string stem = app.desktopID.substr(0, app.desktopID.size() - std::string_view(".desktop").size());
    return BundleInfo{
        .location = (folder / name).string(),
        .identifier = app.identifier,
        .displayName = app.name,
        .executable = BundleFiles::isPlainFileName(stem) ? stem : "run",
        .urlSchemes = app.schemes,
        .iconFile = app.icon ? std::optional(app.icon->string()) : std::nullopt,
        .command = app.command.head,
        .commandTail = app.command.tail,
        .takesSeveral = app.command.several,
        .genericName = app.genericName,
        .keywords = app.keywords,
        .webBrowser = app.webBrowser,
    };
}

bool write(const BundleInfo& described, const fs::path& entry)
{
    if (!described.identifier || !described.executable)
        return false;
    // A copy, so that iconFile can be swapped for the name the icon has inside the bundle.
    BundleInfo bundle = described;
    const fs::path location = bundle.location;
    const fs::path resources = location / "Contents" / "Resources";
    std::optional<fs::path> picture;
    std::string icon;
    if (bundle.iconFile) {
        picture = *bundle.iconFile;
        // The link keeps the picture's extension: ".../foo.svg" becomes "Icon.svg".
        icon = "Icon" + picture->extension().string();
    }
    // Info.plist names an icon only once its link has been made below.
    bundle.iconFile.reset();
    // What an earlier bundle of this identifier had apart goes.
    removeAllButOne(location / "Contents" / "MacOS", *bundle.executable);
    // With no picture, icon is "" and Resources is emptied.
    removeAllButOne(resources, icon);
    if (picture && FileIO::makePrivateFolders(resources) && linkTo(resources / icon, *picture))
        bundle.iconFile = icon;
    // && writes the Info.plist only after the script is written, so the plist that isWhole()
    // checks comes last.
    return writeFile(location / "Contents" / "MacOS" / *bundle.executable, script(bundle), true)
        && writeFile(location / "Contents" / "Info.plist", infoPlist(bundle, entry), false);
}

bool isWhole(const fs::path& bundle)
{
    struct stat status { };
    // stat follows links; a missing plist is noted as a failure like any other.
    if (::stat((bundle / "Contents" / "Info.plist").c_str(), &status) == 0)
        return S_ISREG(status.st_mode);
    failed(bundle);
    return false;
}

void removeAllBut(const fs::path& folder, const std::set<std::string>& kept)
{
    std::error_code error;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // kept is matched on the path's text, so it must hold paths spelt as describe() builds
        // them; entries without ".app" are never touched.
        if (it->path().extension() == ".app" && !kept.contains(it->path().native()))
            stale.push_back(it->path());
    }
    BundleFiles::ReadFailures::note(folder, error);
    for (const auto& path : stale)
        fs::remove_all(path, error);
}

} // namespace quarn::DesktopAppBundles
