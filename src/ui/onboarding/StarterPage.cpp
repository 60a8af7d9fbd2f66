#include "ui/onboarding/StarterPage.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/TargetTexts.h"
#include "ui/onboarding/OnboardingState.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace quarn::StarterPage {

QString foundSentence(std::size_t apps, std::size_t browsers, std::size_t profiles)
{
    QString text = QStringLiteral("Quarn found %1 app%2 it knows").arg(apps).arg(apps == 1 ? "" : "s");
    if (profiles >= 1)
        text += QStringLiteral(", %1 browsers and %2 profiles").arg(browsers).arg(profiles);
    else
        text += QStringLiteral(" and %1 browsers").arg(browsers);
    return text + QStringLiteral(" on this computer.");
}

QString foundSentence(const AppModel& model)
{
    std::size_t profiles = 0;
    for (const auto& [browser, list] : model.profiles())
        profiles += list.size();
    return foundSentence(model.installedKnownAppIDs().size(), model.browsers().size(), profiles);
}

QString footnote(bool hasProfiles, const QString& fallbackName)
{
    const QString profiles = hasProfiles ? QStringLiteral("Matched by kind of app and profile name. ")
                                         : QStringLiteral("Without profiles there’s nothing to match work and "
                                                          "personal apps to; set them up later in Browsers. ");
    return profiles + QStringLiteral("Nothing leaves this computer. Everything else opens in %1.").arg(fallbackName);
}

QString footnote(const AppModel& model)
{
    return footnote(
        !model.profiles().empty(), QString::fromStdString(appName(model.platform(), model.rules().fallback.app)));
}

QString sourceLabel(const QString& appName, std::size_t rules)
{
    return rules > 1 ? QStringLiteral("%1 +%2").arg(appName).arg(rules - 1) : appName;
}

double listHeight(std::size_t suggestions, std::size_t groups)
{
    const double rows = static_cast<double>(std::max<std::size_t>(suggestions, 1));
    return std::min(maxListHeight, rowHeight * rows + headerHeight * static_cast<double>(groups) + 4.0);
}

std::size_t groupCount(const std::vector<Suggestion>& suggestions)
{
    std::set<StarterGroup> groups;
    for (const auto& suggestion : suggestions)
        groups.insert(suggestion.group);
    return groups.size();
}

bool atEnd(double contentHeight, double offset, double visibleHeight)
{
    return contentHeight - endSlack <= offset + visibleHeight;
}

std::vector<double> headerTops(const std::vector<double>& sectionTops, double offset)
{
    std::vector<double> tops;
    for (std::size_t i = 0; i < sectionTops.size(); ++i) {
        double top = std::max(sectionTops[i], offset);
        if (i + 1 < sectionTops.size())
            top = std::min(top, sectionTops[i + 1] - headerHeight);
        tops.push_back(std::max(top, sectionTops[i]));
    }
    return tops;
}

std::vector<std::string> fanApps(const std::vector<Suggestion>& suggestions)
{
    std::vector<std::string> apps;
    for (const auto& suggestion : suggestions) {
        if (suggestion.rule().from != Rule::anyApp)
            apps.push_back(suggestion.rule().from);
    }
    return apps;
}

std::vector<FanTile> fan(const std::vector<std::string>& apps)
{
    const int k = static_cast<int>(std::min(apps.size(), fanMax));
    const int h = (k - 1) / 2;
    std::vector<FanTile> tiles;
    for (int i = 0; i < k; ++i) {
        tiles.push_back({apps[static_cast<std::size_t>(i)], (i - h) * 4.0, std::abs(i - (k - 1) / 2.0) * 4.0,
            k - std::abs(i - k / 2)});
    }
    return tiles;
}

std::vector<Section> sections(
    const std::vector<Suggestion>& suggestions, const AppModel& model, const OnboardingState& state)
{
    std::vector<Section> out;
    for (const StarterGroup group : allStarterGroups) {
        const std::string_view heading = quarn::title(group);
        Section section{group, QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size())), {}};
        for (const auto& suggestion : suggestions) {
            if (suggestion.group != group)
                continue;
            const Rule& rule = suggestion.rule();
            section.rows.push_back({suggestion.id(), rule.from,
                sourceLabel(QString::fromStdString(appName(model.platform(), rule.from)), suggestion.rules.size()),
                QString::fromStdString(summary(rule.match)), rule.open.app,
                QString::fromStdString(model.targetLabel(rule.open)), QString::fromStdString(suggestion.why),
                state.isPicked(suggestion.id())});
        }
        if (!section.rows.empty())
            out.push_back(std::move(section));
    }
    return out;
}

} // namespace quarn::StarterPage
