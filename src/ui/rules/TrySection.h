#pragma once

// "Try a link": the user types a link and picks the app it comes from; the
// section shows where it would open under the current rules and why, and
// how each rule judged it, top to bottom, ending with everything else. It
// changes nothing.

#include "ui/rules/TryOutcome.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;

namespace quarn {

class AppModel;
class AppTile;
class QNElidedText;
class QNGroup;
class QNPopup;
class QNTextField;
class Theme;
struct RuleDrafts;

// One row of the rule list: the rule's number on the rail the link travels
// down, its source app, its name and the verdict.
class GateRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double rowHeight = 26.0;
    static constexpr double badgeWidth = 18.0;
    static constexpr double tileSize = 16.0;
    static constexpr double spacing = 8.0;
    static constexpr double pillHeight = 18.0;

    GateRow(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    void setGate(const Gate& gate);
    const Gate& gate() const { return m_gate; }

    // Where the label begins, and where the pill lies.
    static double labelLeft();
    QRectF pillRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double pillWidth() const;

    Theme& m_theme;
    Gate m_gate;
    // Drawn into the row, so it fades with the row.
    AppTile* m_tile;
};

class TrySection : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* explanation = "Paste a link and pick the app it comes from: Quarn shows where it "
                                               "would open, and which rule takes it, checking them top to bottom.";

    // `drafts` holds the link and the source; it and the model must outlive
    // the section.
    TrySection(Theme& theme, AppModel& model, RuleDrafts& drafts, QWidget* parent = nullptr);

    // The position of the rule being edited; tries the link again.
    void setRuleIndex(int ruleIndex);
    // Tries the link again, against the model's rules as they are now.
    void refresh();
    void chooseSource(const std::string& id);

    // The parts, for tests and screenshots.
    const TryOutcome& outcome() const { return m_outcome; }
    QNPopup* sourcePopup() const { return m_source; }
    QNTextField* linkField() const { return m_link; }
    AppTile* resultTile() const { return m_tile; }
    QNElidedText* resultTitle() const { return m_title; }
    QNElidedText* resultDetail() const { return m_detail; }
    QNElidedText* unwrappedLine() const { return m_unwrapped; }
    const std::vector<GateRow*>& gateRows() const { return m_gates; }
    // Lays the source menu out as it is now; the menu does it as it opens.
    void fillMenu();

private:
    void showSource();
    void applyTheme();

    Theme& m_theme;
    AppModel& m_model;
    RuleDrafts& m_drafts;
    int m_ruleIndex = 0;
    TryOutcome m_outcome;
    std::string m_shownSource;
    QLabel* m_explanation;
    QLabel* m_fromLabel;
    QNPopup* m_source;
    QWidget* m_linkSymbol;
    QNTextField* m_link;
    AppTile* m_tile;
    QNElidedText* m_title;
    QNElidedText* m_detail;
    QNElidedText* m_unwrapped;
    QLabel* m_checked;
    QNGroup* m_list;
    std::vector<GateRow*> m_gates;
};

} // namespace quarn
