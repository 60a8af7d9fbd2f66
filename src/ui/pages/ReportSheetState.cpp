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

void ReportSheetState::email(const Build& build, const Send& mail, std::function<void(bool)> done)
{
    if (m_mailing)
        return;
    const auto report = build(m_parts);
    if (!report) {
        m_failed = std::string(couldNotMake);
        return done(false);
    }
    m_mailing = true;
    mail(*report, [this, done = std::move(done)](bool sent) {
        m_mailing = false;
        if (!sent)
            m_failed = std::string(noMail);
        done(sent);
    });
}

} // namespace quarn
