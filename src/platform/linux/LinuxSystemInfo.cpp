#include "platform/linux/LinuxSystemInfo.h"

#include "core/Ascii.h"
#include "platform/StreamFile.h"

#include <QString>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// What the firmware or a misencoded file gives is shown, never trusted to be UTF-8.
std::string repairedUTF8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// An os-release value: shell-style, in double or single quotes or bare; in
// double quotes a backslash escapes the next character.
std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    value = value.substr(1, value.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        text += value[i];
    }
    return text;
}

std::map<std::string, std::string> osReleaseFields(std::string_view text)
{
    std::map<std::string, std::string> fields;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = Ascii::trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
            continue;
        fields[std::string(line.substr(0, equals))] = unquoted(line.substr(equals + 1));
    }
    return fields;
}

} // namespace

LinuxSystemInfo::LinuxSystemInfo(std::vector<fs::path> osReleaseFiles, fs::path productNameFile)
    : m_osReleaseFiles(std::move(osReleaseFiles))
    , m_productNameFile(std::move(productNameFile))
{
}

std::map<std::string, std::string> LinuxSystemInfo::osRelease() const
{
    for (const auto& file : m_osReleaseFiles) {
        std::error_code error;
        if (fs::exists(file, error))
            return osReleaseFields(FileIO::readStream(file).value_or(""));
    }
    return {};
}

std::string LinuxSystemInfo::systemName() const
{
    const auto fields = osRelease();
    const auto field = [&fields](const std::string& key) {
        const auto found = fields.find(key);
        return found == fields.end() ? std::string() : repairedUTF8(found->second);
    };
    if (auto pretty = field("PRETTY_NAME"); !pretty.empty())
        return pretty;
    // The defaults os-release gives for a system that does not say.
    auto name = field("NAME");
    if (name.empty())
        name = "Linux";
    const auto version = field("VERSION_ID");
    return version.empty() ? name : name + " " + version;
}

std::string LinuxSystemInfo::distributionName() const
{
    const auto fields = osRelease();
    const auto name = fields.find("NAME");
    // The default os-release gives for a system that does not say.
    return name == fields.end() || name->second.empty() ? std::string("Linux") : repairedUTF8(name->second);
}

std::string LinuxSystemInfo::machineModel() const
{
    const auto bytes = FileIO::readStream(m_productNameFile).value_or("");
    const std::string_view text(bytes.data(), std::min(bytes.find('\0'), bytes.size()));
    return repairedUTF8(Ascii::trimmed(text));
}

} // namespace quarn
