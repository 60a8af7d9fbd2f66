#pragma once

// How the keyboard meets the themed controls, in every window of the
// program. Tab and Shift+Tab move the focus from control to control, and the
// control that has it wears a ring in the accent colour just outside its
// shape, for as long as the keyboard is what moved it there: a click hides
// the ring (and a click that puts the caret in a text field shows none).
// Space presses the focused control; Return and Enter are the window's, for
// its main button. Some desktops' Qt themes (GNOME's) let a focused button
// take Return too, which would press whatever has the focus (the first
// accent swatch of a window just opened) rather than the window's main
// button; here Return goes past every button to what holds it.

#include <QObject>
#include <QPointer>
#include <QRectF>

class QWidget;

namespace quarn {

class Theme;

// The outline a control's ring follows, in the control's own coordinates.
struct FocusShape {
    QRectF rect;
    double radius = 0.0;

    bool operator==(const FocusShape&) const = default;
};

// A control whose ring follows a shape other than its whole rectangle with
// the default corners (a switch's capsule beside its label, a round swatch).
class FocusShaped {
public:
    virtual ~FocusShaped() = default;
    virtual FocusShape focusShape() const = 0;
};

class KeyboardFocus : public QObject {
    Q_OBJECT

public:
    // Around a control that gives no shape of its own.
    static constexpr double defaultRadius = 6.0;
    static constexpr double ringWidth = 3.0;
    // Between the control's edge and the ring.
    static constexpr double ringGap = 1.0;
    static constexpr double ringOpacity = 0.55;

    // Watches every widget of the application while it lives. The theme
    // must outlive it.
    explicit KeyboardFocus(Theme& theme, QObject* parent = nullptr);
    ~KeyboardFocus() override;
    KeyboardFocus(const KeyboardFocus&) = delete;
    KeyboardFocus& operator=(const KeyboardFocus&) = delete;

    // The control wearing the ring now; none when no ring shows.
    QWidget* ringed() const;
    // The shape the ring of `control` follows.
    static FocusShape shapeOf(const QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    Theme& m_theme;
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_ring;
    // The keyboard, not the pointer, moved the focus last.
    bool m_keyboard = false;
};

} // namespace quarn
