#include "platform/SystemVersion.h"

#include "platform/StreamFile.h"

#include <charconv>
#include <string>

namespace quarn::OperatingSystem {
namespace {

// The leading digits of `piece` as a number; none when it starts with none
// or they don't fit.
std::optional<std::int64_t> leadingNumber(std::string_view piece)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end == piece.data() || piece.front() == '-')
        return std::nullopt;
    return value;
}

std::string_view unquoted(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

SystemVersion parseOsRelease(std::string_view text)
{
    std::optional<std::string_view> versionID;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        constexpr std::string_view key = "VERSION_ID=";
        if (line.starts_with(key))
            versionID = unquoted(line.substr(key.size())); // the last assignment wins, as in a shell
    }
    if (!versionID)
        return {};

    std::int64_t parts[3] = {0, 0, 0};
    std::string_view rest = *versionID;
    for (auto& part : parts) {
        const auto dot = rest.find('.');
        const auto number = leadingNumber(rest.substr(0, dot));
        if (!number)
            break;
        part = *number;
        if (dot == std::string_view::npos)
            break;
        rest = rest.substr(dot + 1);
    }
    return {parts[0], parts[1], parts[2]};
}

SystemVersion readOsRelease(const std::filesystem::path& path)
{
    return parseOsRelease(FileIO::readStream(path).value_or(""));
}

SystemVersion version()
{
    std::error_code error;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (std::filesystem::exists(path, error))
            return readOsRelease(path);
    }
    return {};
}

} // namespace quarn::OperatingSystem
