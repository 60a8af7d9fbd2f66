#pragma once

// What the diagnostic report sheet decides, apart from its widgets: the
// parts chosen, the preview of the log as the report would hold it, the
// texts that follow the choices, and what Save and Email do with a report
// and how they end. Starts afresh each time the sheet opens.

#include "app/Diagnostics.h"
#include "core/Date.h"
#include "core/LogEntry.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class Journal;

class ReportSheetState {
public:
    static constexpr std::string_view title = "Diagnostic report";
    static constexpr std::string_view subtitle = "Stays on this computer until you send it yourself";
    static constexpr std::string_view logTitle = "Quarn’s log";
    static constexpr std::string_view logSub = "Last 7 days · which rule each link took and why";
    static constexpr std::string_view rulesTitle = "Settings and rules";
    static constexpr std::string_view browsersTitle = "Browsers and profiles";
    static constexpr std::string_view browsersSub = "Names and versions only";
    static constexpr std::string_view fullLinksTitle = "Full links in the log";
    static constexpr std::string_view preview = "Preview";
    static constexpr std::string_view cancel = "Cancel";
    static constexpr std::string_view saveTitle = "Save to File…";
    static constexpr std::string_view emailTitle = "Email to Support…";
    static constexpr std::string_view note
        = "Email opens a new message in your mail app with the zip attached. No mail app? Save it instead.";
    static constexpr std::string_view couldNotMake = "Couldn’t make the report";
    static constexpr std::string_view noMail
        = "No mail app is set up. Save the report and attach it to your own email.";
    // How many of the newest journal entries the preview shows.
    static constexpr std::size_t previewCount = 5;

    // Makes a report of the parts; its location, none when it cannot.
    using Build = std::function<std::optional<std::filesystem::path>(const ReportParts&)>;
    // Saves the report at a location; whether it did.
    using Deliver = std::function<bool(const std::filesystem::path&)>;
    // Hands the report at a location to the e-mail program; the callback
    // hears, maybe later, whether a message holds it.
    using Send = std::function<void(const std::filesystem::path&, std::function<void(bool)>)>;

    // `recent`: the entries the preview shows.
    explicit ReportSheetState(std::vector<LogEntry> recent = {});

    // The newest entries of the last 7 days before `now`, oldest first.
    static std::vector<LogEntry> recentEntries(const Journal& journal, Date now);

    // The log, the rules and the browsers at first; not the full links.
    const ReportParts& parts() const { return m_parts; }
    void setParts(const ReportParts& parts) { m_parts = parts; }
    // The full-links choice keeps its value while the log is left out, but
    // cannot be changed then.
    bool fullLinksEnabled() const { return m_parts.log; }
    const std::vector<LogEntry>& recent() const { return m_recent; }
    std::vector<std::string> previewLines() const;
    // The failure line; none until Email fails.
    const std::optional<std::string>& failed() const { return m_failed; }

    static std::string rulesSub(std::size_t ruleCount);
    std::string fullLinksSub() const;
    // `system` names the distribution.
    static std::string alwaysIncluded(const std::string& system);

    // Save to File…: true when the sheet closes (the report was saved).
    bool save(const Build& build, const Deliver& save);
    // Email to Support…: `done` hears true when the sheet closes (a message
    // holds the report); otherwise the failure line says why. The e-mail
    // program may answer late: a press while one waits for it does nothing.
    void email(const Build& build, const Send& mail, std::function<void(bool)> done);
    bool isMailing() const { return m_mailing; }

private:
    ReportParts m_parts{.log = true, .rules = true, .browsers = true, .fullLinks = false};
    std::vector<LogEntry> m_recent;
    std::optional<std::string> m_failed;
    bool m_mailing = false;
};

} // namespace quarn
