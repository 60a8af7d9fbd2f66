#include "app/Diagnostics.h"

#include "app/AppModel.h"
#include "app/Support.h"
#include "core/Calendar.h"
#include "core/LinkCounts.h"
#include "core/RulesCoding.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/FilePanels.h"
#include "platform/Mail.h"
#include "platform/MainBundle.h"
#include "platform/Online.h"
#include "platform/StreamFile.h"
#include "platform/SystemInfo.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace quarn::Diagnostics {
namespace {

constexpr std::array<const char*, 15> settingsKeys = {"pickerTrigger", "pickerPlacement", "pickerStart", "menuBarShown",
    "menuBarIcon", "recentCount", "notifications", "countLinks", "detailedLog", "pausedUntil", "pausedUntilResumed",
    "pickerOffersRule", "pickerCopies", "profileFailure", "accent"};

// A report's working folder in the temporary directory: this prefix and six
// random characters.
constexpr const char* workingFolderTemplate = "quarn-report-XXXXXX";
constexpr const char* workingFolderPattern = "quarn-report-??????";

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::string joined(const std::vector<std::string>& lines, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += separator;
        text += lines[i];
    }
    return text;
}

// Earlier reports hold the user's links: only the newest is kept. Only real
// folders of this user that look like the program's own are touched.
void removeEarlierReports(const QString& temporary, const QString& kept)
{
    const auto owner = QFileInfo(kept).ownerId();
    const auto found = QDir(temporary).entryInfoList(
        {QString::fromLatin1(workingFolderPattern)}, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const auto& info : found) {
        if (info.absoluteFilePath() == QFileInfo(kept).absoluteFilePath() || info.ownerId() != owner)
            continue;
        std::error_code error;
        fs::remove_all(FileIO::stdPath(info.absoluteFilePath()), error); // what cannot go stays
    }
}

// A new file readable by its owner only; a file that could not be written
// whole is not left behind.
bool writePrivateFile(const fs::path& path, std::string_view bytes)
{
    QFile file(FileIO::qPath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.flush()) {
        file.close();
        file.remove();
        return false;
    }
    return true;
}

std::string browsersText(const AppModel& model)
{
    std::vector<std::string> lines;
    for (const auto& browser : model.browsers()) {
        std::string line = browser.name + " " + browser.version + " (" + browser.id + ")";
        const auto profiles = model.profiles().find(browser.id);
        if (profiles != model.profiles().end() && !profiles->second.empty()) {
            std::vector<std::string> names;
            for (const auto& profile : profiles->second)
                names.push_back(profile.name);
            line += ": " + joined(names, ", ");
        }
        lines.push_back(std::move(line));
    }
    return joined(lines, "\n");
}

} // namespace

std::string reportFileName(const Platform& platform)
{
    return "quarn-report-" + LinkCounts::day(platform.clock->now(), Calendar::current()) + ".zip";
}

std::vector<std::string> logLines(const std::vector<LogEntry>& entries, const ReportParts& parts)
{
    if (!parts.log)
        return {"No log in this report"};
    if (entries.empty())
        return {"The log is empty"};
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& entry : entries)
        lines.push_back(entry.line(parts.fullLinks));
    return lines;
}

std::optional<fs::path> buildReport(const ReportParts& parts, const AppModel& model)
{
    const Platform& platform = model.platform();
    const Date now = platform.clock->now();

    // Qt gives no path when $TMPDIR names a missing folder; the report must
    // not then land wherever a relative name leads.
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty() || !QFileInfo(temporary).isDir())
        return std::nullopt;
    // A new private folder for every report: nobody else can read or swap
    // what goes into it.
    QTemporaryDir working(temporary + "/" + QString::fromLatin1(workingFolderTemplate));
    if (!working.isValid())
        return std::nullopt;
    working.setAutoRemove(false);
    removeEarlierReports(temporary, working.path());
    const fs::path base = FileIO::stdPath(working.path());
    const fs::path folder = base / folderName;
    std::error_code error;
    fs::create_directory(folder, error);
    fs::permissions(folder, fs::perms::owner_all, error);

    std::map<std::string, std::string> files;
    files["about.txt"] = aboutText(platform);
    if (parts.log) {
        const auto since = now - std::chrono::duration_cast<Date::duration>(logAge);
        std::vector<std::string> lines;
        for (const auto& entry : model.journal().entries(since))
            lines.push_back(entry.line(parts.fullLinks));
        files["log.txt"] = joined(lines, "\n");
    }
    if (parts.rules) {
        // Rules that cannot be written out are left out rather than replaced.
        if (auto rules = RulesCoding::encode(model.rules()))
            files["rules.json"] = std::move(*rules);
        if (platform.defaults)
            files["settings.txt"] = settingsText(*platform.defaults);
    }
    if (parts.browsers)
        files["browsers.txt"] = browsersText(model);

    for (const auto& [name, text] : files)
        writePrivateFile(folder / name, text); // a part that cannot be written is left out

    const fs::path zipPath = base / reportFileName(platform);
    if (!zip(folder, zipPath, now))
        return std::nullopt;
    return zipPath;
}

bool saveReport(const fs::path& report, const Platform& platform)
{
    if (!platform.filePanels)
        return false;
    const auto chosen = platform.filePanels->chooseSaveLocation(report.filename().string(), {"zip"});
    if (!chosen)
        return false;

    const auto bytes = FileIO::readBytes(report);
    if (!bytes)
        return false;

    // Written beside the chosen place and renamed over what is there only
    // when complete, so a failed save leaves the user's file as it was.
    return FileIO::writeAtomically(*chosen, *bytes, {.ownerOnly = true});
}

void mailReport(const fs::path& report, const Platform& platform, std::function<void(bool)> done)
{
    if (!platform.mail)
        return done(false);
    Mail::Message message;
    const auto& support = supportURL();
    if (support && support->scheme == "mailto") {
        constexpr std::string_view prefix = "mailto:";
        auto address = support->text();
        if (address.starts_with(prefix))
            address.erase(0, prefix.size());
        message.recipients.push_back(std::move(address));
    }
    message.subject = mailSubject;
    message.body = mailBody;
    message.attachments.push_back(report.string());
    platform.mail->compose(message, std::move(done));
}

std::string aboutText(const Platform& platform)
{
    const MainBundle bundle = platform.mainBundle ? *platform.mainBundle : MainBundle{};
    const SystemInfo* system = platform.systemInfo;
    return "Quarn " + bundle.shortVersion.value_or("") + " (" + bundle.build.value_or("") + ")\n"
        + (system ? system->systemName() : std::string()) + "\n" + (system ? system->machineModel() : std::string());
}

std::string settingsText(const UserDefaults& defaults)
{
    std::vector<std::string> lines;
    for (const char* key : settingsKeys) {
        const auto value = defaults.object(key);
        lines.push_back(std::string(key) + ": " + (value ? value->description() : "default"));
    }
    return joined(lines, "\n");
}

bool zip(const fs::path& folder, const fs::path& destination, Date modified)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->symlink_status(error).type() == fs::file_type::regular)
            names.push_back(it->path().filename().string());
    }
    if (error)
        return false;
    std::sort(names.begin(), names.end());

    // The files are read before the archive is opened: a report is small.
    const std::string top = folder.filename().string();
    std::vector<Archive::ZipEntry> entries{{top + "/", true}};
    for (const auto& name : names) {
        auto bytes = FileIO::readStream(folder / name);
        if (!bytes)
            return false;
        entries.push_back({top + "/" + name, false, std::move(*bytes)});
    }
    // The archive is packed by a module loaded the first time it is needed.
    const auto online = Online::services();
    if (!online)
        return false;

    QFile out(FileIO::qPath(destination));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        return false;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(modified.time_since_epoch()).count();
    const bool written = (*online)->writeZip(out.handle(), entries, static_cast<std::int64_t>(seconds));
    if (!written) {
        out.close();
        out.remove();
        return false;
    }
    return true;
}

} // namespace quarn::Diagnostics
