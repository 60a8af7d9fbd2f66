#include "platform/linux/DesktopAppBundles.h"

#include "platform/StreamFile.h"
#include "platform/linux/BundleFiles.h"
#include "platform/linux/XdgPaths.h"

#include <plist/plist.h>

#include <fstream>
#include <memory>
#include <set>

#include <unistd.h>

namespace fs = std::filesystem;

namespace quarn::DesktopAppBundles {
namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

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
    plist_dict_set_item(root, "QuarnDesktopEntry", plist_new_string(entry.c_str()));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    std::string text(xml ? xml : "", length);
    plist_to_xml_free(xml);
    return text;
}

std::string shellWord(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The executable: the same command as the Info.plist's, through the shell.
std::string script(const BundleInfo& bundle)
{
    std::string text = "#!/bin/sh\nexec";
    for (const auto& word : bundle.command)
        text += " " + shellWord(word);
    text += " \"$@\"";
    for (const auto& word : bundle.commandTail)
        text += " " + shellWord(word);
    return text + "\n";
}

// Puts `content` at `path` unless it is there already, through a file
// beside it renamed into place, so a reader never sees half a file.
bool writeFile(const fs::path& path, const std::string& content, bool executable)
{
    std::error_code error;
    if (FileIO::readStream(path) == content)
        return true;
    fs::create_directories(path.parent_path(), error);
    const fs::path part = path.string() + ".part-" + std::to_string(::getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!(out << content) || !out.flush())
            return false;
    }
    if (executable) {
        fs::permissions(part,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                | fs::perms::others_exec,
            error);
    }
    fs::rename(part, path, error);
    if (error)
        fs::remove(part, error);
    return !error;
}

// Makes `link` point to `target`, replacing what is there.
bool linkTo(const fs::path& link, const fs::path& target)
{
    std::error_code error;
    if (fs::is_symlink(link, error) && fs::read_symlink(link, error) == target)
        return true;
    const fs::path part = link.string() + ".part-" + std::to_string(::getpid());
    fs::remove(part, error);
    fs::create_symlink(target, part, error);
    if (!error)
        fs::rename(part, link, error);
    return !error;
}

void removeAllBut(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    std::vector<fs::path> others;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() != name)
            others.push_back(it->path());
    }
    for (const auto& path : others)
        fs::remove_all(path, error);
}

std::optional<BundleInfo> write(const fs::path& folder, const DesktopApp& app)
{
    const std::string name = app.identifier + ".app";
    if (app.identifier.starts_with(".") || !BundleFiles::isPlainFileName(name))
        return std::nullopt;
    const fs::path location = folder / name;
    const std::string stem = app.desktopID.substr(0, app.desktopID.size() - std::string_view(".desktop").size());
    BundleInfo bundle{
        .location = location.string(),
        .identifier = app.identifier,
        .displayName = app.name,
        .executable = BundleFiles::isPlainFileName(stem) ? stem : "run",
        .urlSchemes = app.schemes,
        .command = app.command.head,
        .commandTail = app.command.tail,
        .genericName = app.genericName,
        .keywords = app.keywords,
    };

    const fs::path resources = location / "Contents" / "Resources";
    std::string icon;
    if (app.icon)
        icon = "Icon" + app.icon->extension().string();
    // What an earlier bundle of this identifier had apart goes.
    removeAllBut(location / "Contents" / "MacOS", *bundle.executable);
    removeAllBut(resources, icon);
    std::error_code error;
    if (app.icon) {
        fs::create_directories(resources, error);
        if (linkTo(resources / icon, *app.icon))
            bundle.iconFile = icon;
    }

    if (!writeFile(location / "Contents" / "MacOS" / *bundle.executable, script(bundle), true)
        || !writeFile(location / "Contents" / "Info.plist", infoPlist(bundle, app.file), false))
        return std::nullopt;
    return bundle;
}

} // namespace

fs::path folder(const std::string& bundleID)
{
    return XdgPaths::dataHome() / bundleID / "Desktop Apps";
}

std::vector<BundleInfo> update(const fs::path& folder, const std::vector<DesktopApp>& apps)
{
    std::vector<BundleInfo> bundles;
    std::set<fs::path> kept;
    for (const auto& app : apps) {
        if (auto bundle = write(folder, app)) {
            kept.insert(bundle->location);
            bundles.push_back(std::move(*bundle));
        }
    }
    std::error_code error;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".app" && !kept.contains(it->path()))
            stale.push_back(it->path());
    }
    for (const auto& path : stale)
        fs::remove_all(path, error);
    return bundles;
}

} // namespace quarn::DesktopAppBundles
