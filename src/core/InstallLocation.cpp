/*
 * Classifies where an application bundle lies: translocated, in an Applications folder, on a
 * mounted volume, or elsewhere. It also lists mounted disk images, from hdiutil's property-list
 * output or from a mountinfo-style mount table. Paths are first standardized (home expanded, "."
 * and ".." resolved) and split into components. The Applications and translocation tests compare
 * lower-cased components, while the returned mount paths keep their case.
 */
#include "core/InstallLocation.h"

#include "core/Text.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <plist/plist.h>

namespace quarn {

namespace {

// Drops the empty pieces that leading, trailing or doubled slashes make: "/a//b/" gives "a" and
// "b". The loop runs while start <= size so that the last piece is taken, and ends once start
// passes the end.
std::vector<std::string> pieces(std::string_view path)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start)
            result.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::vector<std::string> components(std::string_view path, std::string_view home)
{
    auto result = pieces(InstallLocation::standardized(path, home));
    for (auto& piece : result)
        piece = Text::lowercased(piece);
    return result;
}

bool startsWith(const std::vector<std::string>& list, const std::vector<std::string>& start)
{
    return list.size() >= start.size() && std::equal(start.begin(), start.end(), list.begin());
}

bool isTranslocated(const std::vector<std::string>& parts)
{
    for (const auto& part : parts)
        if (part == "apptranslocation")
            return true;
    return false;
}

} // namespace

// Expands "~" only with a non-empty home, and only as "~" or "~/...". ".." removes a piece only in
// absolute paths, and is dropped at the root; relative paths keep it. With home "/Users/me",
// "~/x/../Apps/" becomes "/Users/me/Apps".
std::string InstallLocation::standardized(std::string_view path, std::string_view home)
{
    std::string expanded;
    if (!home.empty() && (path == "~" || path.starts_with("~/"))) {
        expanded = home;
        expanded += path.substr(1);
    } else {
        expanded = path;
    }
    const bool absolute = expanded.starts_with('/');
    std::vector<std::string> kept;
    for (auto& piece : pieces(expanded)) {
        if (piece == ".")
            continue;
        if (piece == ".." && absolute) {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(std::move(piece));
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += '/';
        result += kept[i];
    }
    return result;
}

InstallLocation InstallLocation::of(std::string_view path, std::string_view home)
{
    return of(path, home, "/", {});
}

InstallLocation InstallLocation::of(
    std::string_view path, std::string_view home, std::string_view root, const std::vector<std::string>& volumes)
{
    // Lower-cased, so the folder names below match in any case.
    const auto parts = components(path, home);
    if (isTranslocated(parts))
        return translocated();
    // Applications at the root, or directly in the home folder.
    const auto inApplicationsOf = [&](const std::vector<std::string>& base) {
        // Needs an Applications folder plus at least one entry inside it. With root "/" the base
        // is empty, so "/Applications/Foo.app" qualifies and "/Applications" alone does not.
        return parts.size() >= base.size() + 2 && startsWith(parts, base) && parts[base.size()] == "applications";
    };
    if (inApplicationsOf(components(root, home)))
        return applications();
    // A home of "" or "/" has no components and is skipped, since an empty base would only repeat
    // the root test.
    if (const auto homeParts = components(home, home); !homeParts.empty() && inApplicationsOf(homeParts))
        return applications();
    // Keeps the original case, so a mount path built from it carries the path's own spelling.
    const auto exact = pieces(standardized(path, home));
    std::optional<std::vector<std::string>> deepest;
    std::string mount;
    for (const auto& volumePath : volumes) {
        // Standardized only for the comparison; the volume is reported by volumePath as it was
        // passed.
        auto volumeParts = pieces(standardized(volumePath, home));
        // The root is the system itself, never an image to eject.
        if (!volumePath.starts_with('/') || volumeParts.empty() || exact.size() <= volumeParts.size()
            || !startsWith(exact, volumeParts))
            continue;
        // The deepest volume holding the path wins, so a volume mounted inside another is chosen
        // over its parent. The path must lie strictly inside a volume, not equal its mount point.
        if (!deepest || volumeParts.size() > deepest->size()) {
            deepest = std::move(volumeParts);
            mount = volumePath;
        }
    }
    if (deepest)
        return volume(mount);
    // Without a listed volume, any path at least two levels under /Volumes, in any case, still
    // counts. It is named by its second component in original case: "/volumes/Disk/App.app" yields
    // "/Volumes/Disk".
    if (parts.size() >= 3 && parts[0] == "volumes")
        return volume("/Volumes/" + exact[1]);
    return elsewhere();
}

std::string InstallLocation::notNowKey(std::string_view path, std::string_view home)
{
    // Every translocated path shares this one key. Other paths are keyed by their standardized
    // path, with case kept.
    if (isTranslocated(components(path, home)))
        return "AppTranslocation";
    return standardized(path, home);
}

std::vector<std::string> DiskImages::volumes(std::string_view hdiutilInfo)
{
    std::vector<std::string> mounts;
    // Empty input, or input too long for a uint32_t, returns nothing, since plist_from_memory
    // takes a 32-bit length.
    if (hdiutilInfo.empty() || hdiutilInfo.size() > std::numeric_limits<std::uint32_t>::max())
        return mounts;
    plist_t root = nullptr;
    // A failed parse leaves root null.
    plist_from_memory(hdiutilInfo.data(), std::uint32_t(hdiutilInfo.size()), &root);
    if (!root)
        return mounts;
    const auto isDictionary = [](plist_t node) { return node && plist_get_node_type(node) == PLIST_DICT; };
    // A list counts only when every element of it is a dictionary.
    const auto dictionaries = [&](plist_t node) {
        std::vector<plist_t> list;
        if (!node || plist_get_node_type(node) != PLIST_ARRAY)
            return std::optional<std::vector<plist_t>>();
        for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i) {
            const plist_t item = plist_array_get_item(node, i);
            if (!isDictionary(item))
                return std::optional<std::vector<plist_t>>();
            list.push_back(item);
        }
        return std::optional(list);
    };
    if (isDictionary(root)) {
        // A malformed level skips its whole list. One non-dictionary image discards every image,
        // and one non-dictionary entity discards every entity of that image.
        if (const auto images = dictionaries(plist_dict_get_item(root, "images"))) {
            for (const plist_t image : *images) {
                const auto entities = dictionaries(plist_dict_get_item(image, "system-entities"));
                if (!entities)
                    continue;
                for (const plist_t entity : *entities) {
                    const plist_t mount = plist_dict_get_item(entity, "mount-point");
                    if (!mount || plist_get_node_type(mount) != PLIST_STRING)
                        continue;
                    std::uint64_t length = 0;
                    // Built with the returned length, not up to the first NUL.
                    const char* text = plist_get_string_ptr(mount, &length);
                    if (!text)
                        continue;
                    std::string point(text, std::size_t(length));
                    // Only mount points under /Volumes/ are kept.
                    if (point.starts_with("/Volumes/"))
                        mounts.push_back(std::move(point));
                }
            }
        }
    }
    // The nodes read above belong to root, so this one call frees them all.
    plist_free(root);
    return mounts;
}

namespace {

// A field of the mount table with its octal escapes (a space is written \040) decoded.
std::string unescapedField(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](std::size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        // "\040" decodes to 32, a space. "\777" is 511, too large for a byte, so it stays as text.
        // A backslash not followed by three octal digits is copied as it is.
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xFF) {
                text += char(value);
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// Splits on single spaces and drops the empty fields that runs of spaces would leave.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < line.size()) {
        const auto end = std::min(line.find(' ', start), line.size());
        if (end > start)
            result.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Needs at least one character after the slash, so "/media" and "/media/" are not under "/media".
bool isUnder(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

} // namespace

std::vector<MountedVolume> DiskImages::volumesInMountTable(std::string_view mountInfo)
{
    // "id parent major:minor root mount-point options [optional fields...] - type source super-options"
    std::vector<MountedVolume> mounts;
    std::size_t start = 0;
    while (start < mountInfo.size()) {
        const auto end = std::min(mountInfo.find('\n', start), mountInfo.size());
        const auto parts = fields(mountInfo.substr(start, end - start));
        start = end + 1;
        const auto separator = std::find(parts.begin(), parts.end(), std::string_view("-"));
        // Needs the six fixed fields before the "-" separator, and the separator, type and source
        // after it. Shorter lines are skipped.
        if (parts.size() < 6 || separator < parts.begin() + 6 || parts.end() - separator < 3)
            continue;
        // Field 4 is the mount point; the source device is the second field after the separator.
        std::string point = unescapedField(parts[4]);
        const std::string source = unescapedField(*(separator + 2));
        if (!point.starts_with('/'))
            continue;
        // Kept when backed by a loop device, or mounted under /media or /run/media; `loop` records
        // the first case.
        const bool loop = source.starts_with("/dev/loop");
        if (loop || isUnder(point, "/media") || isUnder(point, "/run/media"))
            mounts.push_back({std::move(point), loop});
    }
    return mounts;
}

std::vector<std::string> DiskImages::mountPoints(const std::vector<MountedVolume>& volumes)
{
    std::vector<std::string> points;
    points.reserve(volumes.size());
    for (const auto& volume : volumes)
        points.push_back(volume.mountPoint);
    return points;
}

// True when running, or when `over` is below `build`; equal builds give false.
bool InstalledCopy::keeps(bool running, std::int64_t build, std::int64_t over)
{
    return running || over < build;
}

} // namespace quarn
