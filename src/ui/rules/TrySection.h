#pragma once

// "Try a link": the user types a link and picks the app it comes from; the
// section shows where it would open under the current rules and why, and
// how each rule judged it, top to bottom, ending with everything else. It
// changes nothing.

#include "ui/rules/TryOutcome.h"

#include <QImage>
#include <QWidget>

#include <map>
#include <string>
#include <utility>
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

// The rule list: a row for each rule, with the rule's number on the rail
// the link travels down, its source app, its name and the verdict, and a
// last row for everything else. The rows are drawn rather than made of
// widgets, and only those in view are drawn, so that a thousand rules cost
// what the few on screen cost.
class GateList : public QWidget {
    Q_OBJECT

public:
    static constexpr double rowHeight = 26.0;
    static constexpr double badgeWidth = 18.0;
    static constexpr double tileSize = 16.0;
    static constexpr double spacing = 8.0;
    static constexpr double pillHeight = 18.0;

    GateList(Theme& theme, AppModel& model, QWidget* parent = nullptr);
    ~GateList() override;

    void setGates(std::vector<Gate> gates);
    const std::vector<Gate>& gates() const { return m_gates; }

    // Where row `index` lies; where a row's label begins and where its pill
    // lies, in the row.
    QRectF rowRect(int index) const;
    static double labelLeft();
    QRectF pillRect(int index) const;
    // What assistive technology reads for row `index`.
    QString rowName(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGate(QPainter& painter, const Gate& gate);
    QRectF pillRect(const Gate& gate) const;
    const QImage& tile(const std::string& app, qreal ratio);

    Theme& m_theme;
    AppModel& m_model;
    std::vector<Gate> m_gates;
    // One tile for each app, drawn into a picture so that it takes its
    // row's opacity; the pictures are drawn again when the looks or the
    // apps change.
    std::map<std::string, AppTile*> m_tileWidgets;
    std::map<std::pair<std::string, qreal>, QImage> m_tiles;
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
    GateList* gateList() const { return m_gates; }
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
    GateList* m_gates;
};

} // namespace quarn
