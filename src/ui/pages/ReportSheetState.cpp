#include "ui/pages/ReportSheetState.h"

#include "app/Journal.h"

namespace quarn {

ReportSheetState::ReportSheetState(std::vector<LogEntry> recent)
    : m_recent(std::move(recent))
{
}

std::vector<LogEntry> ReportSheetState::recentEntries(const Journal& journal, Date now)
{
    auto entries = journal.entries(now - Diagnostics::logAge);
    if (entries.size() > previewCount)
        entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(previewCount));
    return entries;
}

std::vector<std::string> ReportSheetState::previewLines() const
{
    return Diagnostics::logLines(m_recent, m_parts);
}

std::string ReportSheetState::rulesSub(std::size_t ruleCount)
{
    return "All " + std::to_string(ruleCount) + " rules and every setting";
}

std::string ReportSheetState::fullLinksSub() const
{
    return m_parts.fullLinks ? "Whole links, paths and queries included" : "Off: the log keeps only each link’s host";
}

std::string ReportSheetState::alwaysIncluded(const std::string& system)
{
    return "Always in it: Quarn’s version, " + system + " and the computer model";
}

bool ReportSheetState::save(const Build& build, const Deliver& save)
{
    const auto report = build(m_parts);
    return report && save(*report);
}

bool ReportSheetState::email(const Build& build, const Deliver& mail)
{
    const auto report = build(m_parts);
    if (!report) {
        m_failed = std::string(couldNotMake);
        return false;
    }
    if (!mail(*report)) {
        m_failed = std::string(noMail);
        return false;
    }
    return true;
}

} // namespace quarn
