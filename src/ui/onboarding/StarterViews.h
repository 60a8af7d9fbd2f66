#pragma once

// The widgets of the starter-rules page: the fan of source apps and the
// card listing the suggestions by group, with headers that stay at the top
// while their rows scroll under them, a fade and a "More" hint while more
// lies below. What they show comes from StarterPage; a click on a row
// ticks it through the flow.

#include "ui/onboarding/OnboardingParts.h"
#include "ui/onboarding/StarterPage.h"
#include "ui/theme/KeyboardFocus.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QScrollBar;

namespace quarn {

class AppModel;
class AppTile;
class QNCheck;
class QNGroup;
class Theme;

// The source apps, overlapping and turned like cards in a hand.
class AppFan : public QWidget {
    Q_OBJECT

public:
    AppFan(Theme& theme, AppModel& model, std::vector<std::string> apps, QWidget* parent = nullptr);

    const std::vector<StarterPage::FanTile>& tiles() const { return m_tiles; }
    // Where tile `index` stands before it is turned and moved down.
    QRectF tileRect(std::size_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::vector<StarterPage::FanTile> m_tiles;
    TilePainter m_painter;
};

// One suggestion: a click anywhere on it ticks it or not.
class SuggestionRow : public QAbstractButton, public FocusShaped {
    Q_OBJECT

public:
    SuggestionRow(Theme& theme, AppModel& model, const StarterPage::Row& row, QWidget* parent = nullptr);

    const StarterPage::Row& row() const { return m_row; }
    QNCheck* check() const { return m_check; }
    void setRow(const StarterPage::Row& row);
    // Inside the row, which spans the list from edge to edge.
    FocusShape focusShape() const override
    {
        return {QRectF(rect()).adjusted(focusInset, focusInset, -focusInset, -focusInset), 6.0};
    }
    static constexpr double focusInset = 4.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    Theme& m_theme;
    StarterPage::Row m_row;
    QNCheck* m_check;
    AppTile* m_source;
    AppTile* m_target;
};

// The header of a group, opaque so that rows pass under it.
class SectionHeader : public QWidget {
    Q_OBJECT

public:
    SectionHeader(Theme& theme, const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_title;
};

class StarterList : public QWidget {
    Q_OBJECT

public:
    // `toggle` gets a clicked row's suggestion id; `atEndChanged` whether
    // the list is scrolled to its end, each time that changes.
    StarterList(Theme& theme, AppModel& model, std::function<void(const std::string&)> toggle,
        std::function<void(bool)> atEndChanged, QWidget* parent = nullptr);
    ~StarterList() override;

    // Shows these sections (rebuilding only when they differ) at `height`.
    void show(const std::vector<StarterPage::Section>& sections, double height);
    // The fade and the hint follow this.
    void setAtEnd(bool atEnd);

    const std::vector<SuggestionRow*>& rows() const { return m_rows; }
    const std::vector<SectionHeader*>& headers() const { return m_headers; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QAbstractButton* moreHint() const { return m_more; }
    // Scrolls, easing in and out over 0.4 s, until the end shows.
    void scrollToEnd();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void layOutContent();
    void pinHeaders();
    void checkEnd();

    Theme& m_theme;
    AppModel& m_model;
    std::function<void(const std::string&)> m_toggle;
    std::function<void(bool)> m_atEndChanged;
    std::vector<StarterPage::Section> m_sections;
    bool m_built = false;
    QNGroup* m_card;
    QScrollArea* m_scroll;
    QScrollBar* m_bar;
    QWidget* m_content;
    QWidget* m_fade;
    QAbstractButton* m_more;
    std::vector<SuggestionRow*> m_rows;
    std::vector<SectionHeader*> m_headers;
    std::vector<double> m_sectionTops;
    std::optional<bool> m_atEnd;
    Animated m_endAmount; // 1 at the end: no fade, no hint
    Animated m_scrolling;
};

} // namespace quarn
