#pragma once

// The pieces settings pages, sheets and panels are laid out with: the card
// (QNGroup) holding rows (QNRow) separated by thin dividers, the hover
// highlight for clickable rows (QNHoverRow), and the hairline edge that
// cards, boxes and pills are drawn with (CardEdge, strokeEdge, paintCard).

#include "ui/theme/Animated.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractScrollArea;
class QBoxLayout;
class QHBoxLayout;
class QPainter;
class QVBoxLayout;

namespace quarn {

class Theme;
class ShadowUnder;

// Strokes a line 0.5 wide in `color` just inside the rounded outline
// `frame` (corners of `radius`), so that all of it shows within the shape.
// The painter keeps that pen and no brush.
void strokeEdge(QPainter& painter, const QRectF& frame, double radius, const QColor& color);
// Fills the rounded outline `frame` with `fill` and strokes its `edge` inside it.
void paintCard(QPainter& painter, const QRectF& frame, double radius, const QBrush& fill, const QColor& edge);

// The theme's hairline around a card, for a widget laid over the card's
// content (which may reach the card's edge) so that nothing covers it. It
// takes no clicks; the card keeps it on top and as large as itself.
class CardEdge : public QWidget {
    Q_OBJECT

public:
    CardEdge(Theme& theme, double cornerRadius, QWidget* card);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    double m_cornerRadius;
};

// A rounded card with a hairline edge and a faint shadow; its rows stack
// with no space between them, and content that cannot fill the card's width
// is centred. Children that paint up to its edges keep
// inside its rounded corners with clipFor().
class QNGroup : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 10.0;

    explicit QNGroup(Theme& theme, double padding = 0.0, QWidget* parent = nullptr);
    ~QNGroup() override;

    void addWidget(QWidget* widget);
    QVBoxLayout* contentLayout() const { return m_layout; }

    // The card's outline in the coordinates of `descendant`, when it lies in
    // a card.
    static std::optional<QPainterPath> clipFor(const QWidget* descendant);

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void attachShadow();

    Theme& m_theme;
    QVBoxLayout* m_layout;
    QWidget* m_edge = nullptr;
    QPointer<ShadowUnder> m_shadow;
};

// One line of a card: content side by side, vertically centred, at least
// `minHeight` high, with a divider along its top unless it is the first.
// Content is leading-aligned: whatever does not stretch keeps its size and
// the rest of the width stays empty at the trailing end.
class QNRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double defaultMinHeight = 44.0;
    static constexpr double defaultLeading = 14.0;
    static constexpr double trailing = 14.0;
    static constexpr double verticalPadding = 9.0;
    static constexpr double spacing = 10.0;

    explicit QNRow(Theme& theme, bool first = false, double minHeight = defaultMinHeight,
        double leading = defaultLeading, QWidget* parent = nullptr);

    bool isFirst() const { return m_first; }
    void setFirst(bool first);

    void addWidget(QWidget* widget, int stretch = 0);
    void addStretch(int stretch = 1);
    QHBoxLayout* contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    Theme& m_theme;
    bool m_first;
    QHBoxLayout* m_layout;
};

// The hover highlight of a clickable row, added to any widget: a rounded
// fill behind the widget's own painting while the pointer is over it,
// fading in and out. It adds no padding and handles no clicks.
class QNHoverRow : public QObject {
    Q_OBJECT

public:
    // Becomes a child of `target` and lives as long as it does.
    QNHoverRow(Theme& theme, QWidget* target, double radius = 0.0);

    bool hover() const { return m_hover; }
    // The fill being drawn now.
    QColor fill() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHover(bool hover);

    Theme& m_theme;
    QPointer<QWidget> m_target;
    double m_radius;
    bool m_hover = false;
    Animated m_amount;
};

// Draws the area's vertical scroll bar as a thin rounded thumb on no track,
// without arrows, in the theme's colours as they change.
void styleScrollBar(Theme& theme, QAbstractScrollArea* area);

} // namespace quarn
