#include "platform/linux/BundleFiles.h"

#include "platform/StreamFile.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace fs = std::filesystem;

namespace quarn::BundleFiles {
namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHolder = std::unique_ptr<void, PlistFree>;

std::optional<std::string> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (!value)
        return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
}

std::optional<std::string> stringFor(plist_t dict, const char* key)
{
    return stringValue(plist_dict_get_item(dict, key));
}

// An empty name would show as nothing at all, so it counts as missing.
std::optional<std::string> nameFor(plist_t dict, const char* key)
{
    auto value = stringFor(dict, key);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

std::vector<std::string> urlSchemes(plist_t dict)
{
    std::vector<std::string> schemes;
    const plist_t types = plist_dict_get_item(dict, "CFBundleURLTypes");
    if (!types || plist_get_node_type(types) != PLIST_ARRAY)
        return schemes;
    for (uint32_t i = 0; i < plist_array_get_size(types); ++i) {
        const plist_t type = plist_array_get_item(types, i);
        if (!type || plist_get_node_type(type) != PLIST_DICT)
            continue;
        const plist_t list = plist_dict_get_item(type, "CFBundleURLSchemes");
        if (!list || plist_get_node_type(list) != PLIST_ARRAY)
            continue;
        for (uint32_t j = 0; j < plist_array_get_size(list); ++j) {
            if (auto scheme = stringValue(plist_array_get_item(list, j)); scheme && !scheme->empty())
                schemes.push_back(std::move(*scheme));
        }
    }
    return schemes;
}

std::vector<std::string> strings(plist_t dict, const char* key)
{
    std::vector<std::string> values;
    const plist_t list = plist_dict_get_item(dict, key);
    if (!list || plist_get_node_type(list) != PLIST_ARRAY)
        return values;
    for (uint32_t i = 0; i < plist_array_get_size(list); ++i) {
        auto value = stringValue(plist_array_get_item(list, i));
        if (!value)
            return {};
        values.push_back(std::move(*value));
    }
    return values;
}

std::string folderName(const fs::path& location)
{
    std::string name = location.filename().string();
    if (name.ends_with(".app"))
        name.resize(name.size() - 4);
    return name;
}

fs::path withoutTrailingSeparator(const fs::path& path)
{
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

void collect(const fs::path& folder, int depth, std::vector<BundleInfo>& found)
{
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        const std::string name = entry.filename().string();
        if (name.starts_with(".") || !fs::is_directory(entry, error))
            continue;
        if (name.ends_with(".app")) {
            if (auto bundle = read(entry))
                found.push_back(std::move(*bundle));
        } else if (depth > 0) {
            collect(entry, depth - 1, found);
        }
    }
}

} // namespace

std::optional<BundleInfo> read(const fs::path& location)
{
    std::error_code error;
    if (!fs::is_directory(location, error))
        return std::nullopt;
    const auto content = FileIO::readStream(location / "Contents" / "Info.plist");
    if (!content || content->empty() || content->size() > UINT32_MAX)
        return std::nullopt;

    plist_t root = nullptr;
    plist_from_memory(content->data(), static_cast<uint32_t>(content->size()), &root);
    const PlistHolder holder(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;

    BundleInfo info;
    info.location = withoutTrailingSeparator(location).string();
    info.identifier = stringFor(root, "CFBundleIdentifier");
    info.displayName = nameFor(root, "CFBundleDisplayName")
                           .value_or(nameFor(root, "CFBundleName").value_or(folderName(info.location)));
    info.shortVersion = stringFor(root, "CFBundleShortVersionString");
    info.build = stringFor(root, "CFBundleVersion");
    // The executable's name comes from a file anyone may have written: it must
    // not lead out of Contents/MacOS.
    if (auto executable = stringFor(root, "CFBundleExecutable"); executable && isPlainFileName(*executable))
        info.executable = std::move(executable);
    info.urlSchemes = urlSchemes(root);
    // Like the executable, the icon must stay inside the bundle.
    if (auto icon = stringFor(root, "CFBundleIconFile"); icon && isPlainFileName(*icon))
        info.iconFile = std::move(icon);
    // A command needs its program, an absolute path.
    if (auto command = strings(root, "QuarnCommand"); !command.empty() && command.front().starts_with("/")) {
        info.command = std::move(command);
        info.commandTail = strings(root, "QuarnCommandTail");
    }
    return info;
}

std::vector<fs::path> applicationFolders()
{
    const char* rootVariable = std::getenv("QUARN_SYSTEM_ROOT");
    const fs::path root = rootVariable && *rootVariable ? fs::path(rootVariable) : fs::path("/");
    std::vector<fs::path> folders{root / "Applications", root / "System" / "Applications"};
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(fs::path(home) / "Applications");
    return folders;
}

std::vector<BundleInfo> bundlesIn(const fs::path& folder)
{
    std::vector<BundleInfo> found;
    collect(folder, 1, found);
    return found;
}

std::optional<BundleInfo> find(std::string_view identifier)
{
    if (identifier.empty())
        return std::nullopt;
    for (const auto& folder : applicationFolders()) {
        for (auto& bundle : bundlesIn(folder)) {
            if (bundle.identifier == identifier)
                return std::move(bundle);
        }
    }
    return std::nullopt;
}

std::optional<fs::path> enclosingBundle(const fs::path& path)
{
    for (fs::path current = withoutTrailingSeparator(path); current.has_filename(); current = current.parent_path()) {
        if (current.filename().string().ends_with(".app"))
            return current;
        if (current == current.parent_path())
            break;
    }
    return std::nullopt;
}

bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

} // namespace quarn::BundleFiles
