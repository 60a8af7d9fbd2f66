#pragma once

// What the starter-rules page decides, apart from its widgets: the
// sentence of what was found, the footnote, the fan of source apps, the
// list's sections and rows, its height, its pinned headers and whether it
// is scrolled to its end.

#include "core/KnownApps.h"

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
class OnboardingState;

namespace StarterPage {

inline constexpr double listWidth = 580.0;
inline constexpr double rowHeight = 40.5; // a row with its divider
inline constexpr double headerHeight = 30.0;
inline constexpr double maxListHeight = 252.0;
inline constexpr double endSlack = 6.0;

inline const QString title = QStringLiteral("Start with a few rules");
inline const QString noSuggestions
    = QStringLiteral("No suggestions for the apps on this computer. Add rules any time in Settings.");
inline const QString moreHint = QStringLiteral("More");
inline const QString moreHintLabel = QStringLiteral("Scroll to more suggestions");

// "Quarn found 4 apps it knows, 3 browsers and 5 profiles on this computer."
// Only the app count has a singular form.
QString foundSentence(std::size_t apps, std::size_t browsers, std::size_t profiles);
// The three counts of this machine: known apps installed, browsers, and
// profiles of all browsers.
QString foundSentence(const AppModel& model);

// The line under the list: the profile sentence, then where everything
// else opens.
QString footnote(bool hasProfiles, const QString& fallbackName);
QString footnote(const AppModel& model);

// The source label of a row: the app's name, and " +" the number of further
// rules when the suggestion holds more than one.
QString sourceLabel(const QString& appName, std::size_t rules);

// The list's height for `suggestions` rows in `groups` groups.
double listHeight(std::size_t suggestions, std::size_t groups);
std::size_t groupCount(const std::vector<Suggestion>& suggestions);

// Scrolled to (within endSlack of) the end.
bool atEnd(double contentHeight, double offset, double visibleHeight);

// Where each section's header stands, given where the sections begin in
// the content and how far it is scrolled: pinned at the top of the
// visible part while its rows pass under it, pushed up by the next one.
std::vector<double> headerTops(const std::vector<double>& sectionTops, double offset);

// One tile of the fan of source apps.
struct FanTile {
    std::string app;
    double rotation = 0.0; // degrees, about the tile's centre
    double offsetY = 0.0; // moved down
    int z = 0; // higher stands in front
    bool operator==(const FanTile&) const = default;
};
inline constexpr double fanTileSize = 52.0;
inline constexpr double fanSpacing = -12.0;
inline constexpr std::size_t fanMax = 6;
// The source apps of the suggestions' first rules, any app left out.
std::vector<std::string> fanApps(const std::vector<Suggestion>& suggestions);
// The first six of `apps`, turned and moved into a fan.
std::vector<FanTile> fan(const std::vector<std::string>& apps);

struct Row {
    std::string id; // the suggestion's
    std::string source;
    QString sourceLabel;
    QString summary;
    std::string target;
    QString targetLabel;
    QString why;
    bool checked = false;
    bool operator==(const Row&) const = default;
};

struct Section {
    StarterGroup group = StarterGroup::work;
    QString title;
    std::vector<Row> rows;
    bool operator==(const Section&) const = default;
};

// The non-empty groups in their order, each with its suggestions' rows.
std::vector<Section> sections(
    const std::vector<Suggestion>& suggestions, const AppModel& model, const OnboardingState& state);

} // namespace StarterPage
} // namespace quarn
