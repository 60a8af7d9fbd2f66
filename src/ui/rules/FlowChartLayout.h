#pragma once

// The flow chart's arithmetic, apart from its canvas: the destinations, the
// search match, where every node stands for an offered width, each link's
// ends, width, colour, dash and opacity, what each node says, the looks of
// a node's card, and the press-and-drag that reorders rules. Coordinates
// are the chart's own: origin at its top-left corner, y downwards.

#include "core/LinkCounts.h"
#include "core/RulesFile.h"
#include "ui/rules/ChartSelection.h"
#include "ui/theme/Color.h"
#include "ui/theme/ControlStyles.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
class Theme;

// Row geometry: the top of the first row, every node's height and the
// distance from one row's top to the next.
struct ChartMetrics {
    double top0 = 44.0;
    double nodeH = 54.0;
    double step = 66.0;
};

// A rule node being dragged: its rule, the row it started from and the
// pointer's vertical offset, held so that the node stays among the rules.
struct ChartDrag {
    std::string id;
    int from = 0;
    double dy = 0.0;

    bool operator==(const ChartDrag&) const = default;
};

// What the chart asks about apps and targets. `of` answers from the model
// and the theme; tests give their own.
struct ChartLookups {
    std::function<std::string(const std::string&)> appName;
    std::function<bool(const std::string&)> isInstalled;
    std::function<std::string(const Target&)> targetLabel;
    std::function<std::string(const std::string&, const std::optional<std::string>&)> profileLabel;
    std::function<DynamicColor(const Target&)> color;
    // The links that went to a target: its rules' counts, and the
    // fallback's when it is the fallback target.
    std::function<std::int64_t(const Target&, const LinkCounts::Table&)> count;
    // The browser the system browser's stand-in stands for: a target on the
    // stand-in is drawn as, and with, that browser's. None while it stands
    // for none.
    std::optional<std::string> standIn{};

    static ChartLookups of(const AppModel& model, const Theme& theme);
};

// What the chart shows of its rules that only the rules and the apps
// decide: each rule's texts, whether an earlier rule shadows it and what a
// search looks in; the destinations with their texts and colours, and
// which source rows end at each. Worked out once for each change of the
// rules or the apps, not for every keystroke of a search or step of a drag.
struct ChartFacts {
    struct RuleFacts {
        std::string title; // the source app's name
        bool installed = false; // the source app is on this computer
        std::string subtitle;
        bool shadowed = false;
        // Lower-cased: the app's name, the target's text, and the domains or
        // patterns of a rule that has them.
        std::vector<std::string> searched;

        bool operator==(const RuleFacts&) const = default;
    };
    struct DestinationFacts {
        std::string title;
        std::string subtitle;
        DynamicColor color;

        bool operator==(const DestinationFacts&) const = default;
    };

    std::vector<RuleFacts> rules;
    std::vector<Target> destinations;
    std::vector<DestinationFacts> destinationFacts;
    // For every source row, the fallback's last, its destination and its
    // place among the rows that end there.
    std::vector<int> rowDestination;
    std::vector<int> rowBand;
    // For each destination, the source rows whose links end there.
    std::vector<std::vector<int>> incoming;

    static ChartFacts of(const RulesFile& rules, const ChartLookups& lookups);
    // The same, taking what `earlier` (worked out for `earlierRules` with
    // the same apps) knew of each rule and destination that is still there,
    // as after a rule was moved or edited.
    static ChartFacts of(
        const RulesFile& rules, const ChartLookups& lookups, const ChartFacts& earlier, const RulesFile& earlierRules);

    // Whether rule `index` matches `query` (lower-case), as FlowChart::matches.
    bool matches(int index, const std::string& query) const;

    bool operator==(const ChartFacts&) const = default;
};

// Everything the chart is drawn from at one moment.
struct ChartInput {
    RulesFile rules;
    bool counting = true;
    LinkCounts::Table counts;
    // Trimmed and lower-cased by the page; empty: no search.
    std::string query;
    std::optional<ChartSelection> selection;
    std::optional<ChartDrag> drag;
    std::optional<std::string> pressedID;
    ChartMetrics metrics;
};

struct ChartLink {
    int row = 0; // the source row; the fallback's is the rule count
    // The rule's id or "fallback", then "-off" and "-shadowed"; for the
    // links of a row on the system browser that went to a browser it stood
    // for before, then "@" and that browser.
    std::string key;
    Target target; // its destination's
    int destination = 0;
    QPointF start;
    QPointF end;
    double width = 2.5;
    DynamicColor color;
    double opacity = 0.22; // of the colour
    bool dashed = false; // 3 on, 5 off
    bool off = false;
    bool shadowed = false;

    // Which link this is across changes: its row and its key. A link whose
    // key changes is another link.
    std::string identity() const { return std::to_string(row) + ":" + key; }

    bool operator==(const ChartLink&) const = default;
};

struct RuleNode {
    int index = 0;
    std::string id;
    std::string from;
    std::string badge; // the position counted from 1
    std::string title;
    std::string subtitle;
    bool shadowed = false; // an amber dot before the subtitle
    bool enabled = true;
    std::optional<std::int64_t> count;
    bool selected = false;
    bool dim = false;
    bool lifted = false;
    bool pressed = false;
    double opacity = 1.0;
    QRectF frame; // at its live place

    bool operator==(const RuleNode&) const = default;
};

struct FallbackNode {
    std::optional<std::int64_t> count;
    bool selected = false;
    bool dim = false;
    double opacity = 1.0;
    QRectF frame;

    bool operator==(const FallbackNode&) const = default;
};

struct DestinationNode {
    Target target;
    std::string title;
    std::string subtitle;
    DynamicColor dot;
    std::optional<std::int64_t> count;
    bool selected = false;
    QRectF frame;

    bool operator==(const DestinationNode&) const = default;
};

// A node card's looks in one state.
struct NodeCardLook {
    double borderWidth = 0.5;
    bool borderDashed = false; // 3 on, 3 off
    DynamicColor border;
    Shadow shadow;
    double scale = 1.0;

    bool operator==(const NodeCardLook&) const = default;
};

namespace FlowChart {

// The texts of the two column heads.
inline constexpr const char* sourceHeader = "From · checked top to bottom";
inline constexpr const char* destinationHeader = "Opens in";
inline constexpr double leading = 20.0;
inline constexpr double headerY = 16.0;
inline constexpr double curve = 110.0; // how far a link's control points reach
inline constexpr double cornerRadius = 12.0;
// A press becomes a drag once the pointer has moved this far either way.
inline constexpr double dragThreshold = 4.0;

// Each rule's target in rule order, then the fallback target, each once,
// the system browser's stand-in as the browser `standIn` it stands for.
std::vector<Target> destinations(const RulesFile& rules, const std::optional<std::string>& standIn = std::nullopt);

// `query` (lower-case) is empty, or is part of the rule's source app name,
// its target's text or one of its domains or patterns, lower-cased.
bool matches(const Rule& rule, const std::string& query, const ChartLookups& lookups);

// Node width for an offered width: 180, growing one point for every two
// points from 560 on, at most 232.
double nodeWidth(double offered);
// The destination column's leading edge.
double destinationX(double offered);

// Where the dragged rule would land: its row moved by the offset in rows,
// halves away from zero, held within the rules; none without a drag.
std::optional<int> dropIndex(const std::optional<ChartDrag>& drag, int ruleCount, double step);
// The live top of source row `row`: its resting top, moved while a drag is
// on: the dragged node follows the pointer, the rules between its row and
// the drop row make room. The fallback row never moves.
double sourceY(int row, int ruleCount, const std::optional<ChartDrag>& drag, const ChartMetrics& metrics);

// The rows "Move up" and "Move down" move a rule to; none at either end.
std::optional<int> moveUpIndex(int index);
std::optional<int> moveDownIndex(int index, int ruleCount);

// A rule node's second line: "Not installed · ", "Off · " or
// "Never runs · " (the first that holds) before the match summary.
std::string subtitle(const Rule& rule, bool installed, bool shadowed);

NodeCardLook cardLook(bool selected, bool dashed, bool lifted, bool pressed, bool hover, const DynamicColor& accent);

// A link's curve: one cubic from its start to its end, leaving and reaching
// both ends level, its control points `curve` to the right of the start and
// to the left of the end.
struct LinkCurve {
    QPointF p0, p1, p2, p3;

    bool operator==(const LinkCurve&) const = default;
};
LinkCurve linkCurve(QPointF start, QPointF end);

// The stretch of a link's curve whose height lies between `top` and
// `bottom`, and where along the curve it begins and ends (0 to 1); none
// when the curve never comes between them. Since a link's curve goes from
// the height of one end to that of the other and never turns back, the
// stretch is one piece.
struct CurvePart {
    LinkCurve curve;
    double from = 0.0;
    double to = 1.0;
};
std::optional<CurvePart> curveWithin(const LinkCurve& curve, double top, double bottom);

} // namespace FlowChart

// The whole chart for one input and offered width.
struct ChartLayout {
    double width = 0.0;
    double nodeWidth = 180.0;
    double destinationX = 0.0;
    double height = 0.0;
    std::int64_t maxCount = 1;
    std::vector<Target> destinations;
    std::vector<double> destinationTops;
    // For each destination, the source rows whose links end there.
    std::vector<std::vector<int>> incoming;
    std::vector<RuleNode> rules;
    FallbackNode fallback;
    std::vector<DestinationNode> destinationNodes;
    // One link per source row, in row order; then one for each row on the
    // system browser's stand-in and each browser it stood for before, in
    // `elsewhere`'s order.
    std::vector<ChartLink> links;
    // The rows on the stand-in whose links in the counted range went to a
    // browser it stood for before, with that destination: the chart draws
    // each such browser, and a link to it, beside the rules' destinations.
    std::vector<std::pair<int, Target>> elsewhere;

    // The rows and destinations of `elsewhere` for these rules and counts
    // (none while not counting), `standIn` being the browser the stand-in
    // stands for now.
    static std::vector<std::pair<int, Target>> elsewhereOf(const RulesFile& rules, bool counting,
        const LinkCounts::Table& counts, const std::optional<std::string>& standIn);

    static ChartLayout make(const ChartInput& input, double width, const ChartLookups& lookups);
    // The same from facts worked out earlier for `input.rules`; `lookups`
    // only count the links of each destination.
    static ChartLayout make(
        const ChartInput& input, double width, const ChartFacts& facts, const ChartLookups& lookups);

    // Takes what the counts, the search and the selection of `input` decide
    // (counts, dimming, selection, the links' widths and opacities) over a
    // chart made for the same rules, facts and width; where everything
    // stands stays as it is. Without `countsChanged` the counts and the
    // widths they give stay as they are too.
    void restyle(
        const ChartInput& input, const ChartFacts& facts, const ChartLookups& lookups, bool countsChanged = true);

    // Moves the rule nodes and the starts of their links to where a press
    // or a drag puts them, everything else as it is.
    void place(
        const std::optional<ChartDrag>& drag, const std::optional<std::string>& pressedID, const ChartMetrics& metrics);

    // The chart's height for a rule and destination count, whatever the width.
    static double heightFor(int ruleCount, int destinationCount, const ChartMetrics& metrics);

    bool operator==(const ChartLayout&) const = default;
};

// Press and drag on rule nodes. A movement of 4 or more either way turns
// the press into a drag, which goes on until the release, only the vertical
// part moving the node.
class ReorderGesture {
public:
    struct Outcome {
        enum class Kind { none, pick, move };
        Kind kind = Kind::none;
        std::string id;
        int to = 0;

        bool operator==(const Outcome&) const = default;
    };

    const std::optional<ChartDrag>& drag() const { return m_drag; }
    const std::optional<std::string>& pressedID() const { return m_pressedID; }

    // The pointer is (tx, ty) from where it went down on the node of rule
    // `id` at row `index`.
    void changed(const std::string& id, int index, int ruleCount, double tx, double ty, double step);
    // The release: a drag moves its rule to the drop row (nothing when that
    // is its own row), a press that never became a drag picks its rule.
    Outcome ended(const std::string& id, int index, int ruleCount, double step);
    // Forgets the gesture, as when the chart leaves the screen.
    void reset();

private:
    std::optional<ChartDrag> m_drag;
    std::optional<std::string> m_pressedID;
};

} // namespace quarn
