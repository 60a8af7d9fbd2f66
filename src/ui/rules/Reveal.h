#pragma once

// How parts of the rule inspector come and go: faded in from nothing and
// out to nothing, a chip also grown from and shrunk to a smaller scale
// (Presence), and a slot in a column that folds open and shut with the fade
// of what it holds, so that what lies below moves with it (Reveal). Both
// run on the theme's clock; without an animation they come and go at once.

#include "ui/theme/Animated.h"

#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quarn {

// Draws a widget, children and all, faded and scaled about its centre.
class FadeEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit FadeEffect(QObject* parent = nullptr);

    double opacity() const { return m_opacity; }
    double scale() const { return m_scale; }
    void setLook(double opacity, double scale);
    // Draws the widget's child `whole` at its own size, past the widget's
    // edges where the widget is smaller, instead of the widget as it is cut.
    void setWhole(QWidget* whole);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    double m_opacity = 1.0;
    double m_scale = 1.0;
    QPointer<QWidget> m_whole;
};

// Whether a widget is there, as an amount from 0 (gone) to 1 (there) that
// moves by the animation it is given. On the way the widget is drawn at
// that opacity and between `fromScale` and its full size; once the amount
// reaches 0 the widget is hidden and `gone` is signalled, so its owner can
// let it go only after it has faded.
class Presence : public QObject {
    Q_OBJECT

public:
    // Becomes a child of `widget`; starts there, at full opacity.
    Presence(const Clock& clock, QWidget* widget, double fromScale = 1.0);

    // Comes from nothing: for a widget just made.
    void enter(const std::optional<Animation>& animation);
    // Comes (from where it is now, or from nothing when it was gone) or goes.
    void setShown(bool shown, const std::optional<Animation>& animation);

    // While it moves, `child` is drawn whole, not cut by the widget's edges.
    void drawWhole(QWidget* child) { m_whole = child; }

    // Where it is heading.
    bool isShown() const { return m_shown; }
    // Where it is now: 0 gone, 1 there.
    double amount() const { return m_amount.value(); }
    bool isMoving() const { return m_amount.isAnimating(); }
    // The look it is drawn with now.
    double opacity() const;
    double scale() const;

signals:
    // Every frame while it moves.
    void changed();
    // It has gone: faded out and hidden.
    void gone();

private:
    void step();

    QWidget* m_widget;
    Animated m_amount;
    double m_fromScale;
    bool m_shown = true;
    bool m_gone = false;
    QPointer<FadeEffect> m_effect;
    QPointer<QWidget> m_whole;
};

// A slot of a column for one widget that fades in and out; its height is the
// widget's own times how far it is there, so the slot opens and closes with
// the fade. The widget is drawn whole as it fades, over what moves up
// beneath the closing slot, rather than cut off by it.
class Reveal : public QWidget {
    Q_OBJECT

public:
    // Takes `content` as its child. Starts shown.
    Reveal(const Clock& clock, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    Presence* presence() const { return m_presence; }
    bool isShown() const { return m_presence->isShown(); }
    void setShown(bool shown, const std::optional<Animation>& animation);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The content's own height at `width`.
    int naturalHeight(int width) const;
    // The content's size may have changed: the slot's follows.
    void contentChanged();
    void placeContent();

    QWidget* m_content;
    Presence* m_presence;
};

} // namespace quarn
