#pragma once

// A top-level window without the desktop's frame, as the settings and
// onboarding windows are: its own translucent background (WindowGlass), its
// own close, minimise and zoom buttons at fixed places (WindowButtons),
// moved through the areas its content hands to WindowDrag and resized at
// its edges. Closing it only hides it.

#include "ui/settings/SettingsLayout.h"
#include "ui/theme/Animated.h"
#include "ui/theme/Color.h"

#include <QPointer>
#include <QWidget>

namespace quarn {

class Theme;

// The window's background: where the compositor can show what lies behind
// the window, a frosted layer with `tint` over it at 45%; elsewhere `tint`
// itself, opaque.
class WindowGlass : public QWidget {
    Q_OBJECT

public:
    static constexpr double tintOpacity = 0.45;
    static constexpr double materialOpacity = 0.8;

    WindowGlass(Theme& theme, const DynamicColor& tint, bool translucent, QWidget* parent = nullptr);

    bool isTranslucent() const { return m_translucent; }
    // The colours painted, bottom first: the frosted layer (translucent
    // only) and the tint.
    QColor material() const;
    QColor tint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    DynamicColor m_tint;
    bool m_translucent;
};

// The close, minimise and zoom buttons of a frameless window: 12-wide
// circles at the places TitleBarPlaces gives, coloured while the window is
// active and grey while it is not, with their signs under the pointer. A
// button the window does not offer is grey and signless whatever the state.
class WindowButtons : public QWidget {
    Q_OBJECT

public:
    using Button = TitleBarPlaces::Button;

    WindowButtons(Theme& theme, QWidget* window);

    bool isHovered() const { return m_hover; }
    QColor fill(Button button) const;
    // Where the button's glyph is drawn, in this widget's coordinates.
    QRectF glyphRect(Button button) const;
    // Acts as a click on it: closes (hides), minimises or zooms the window.
    void activate(Button button);
    // Offers only the close button, for a window that neither shrinks into
    // the panel nor grows: the other two take no clicks and look it.
    void setOnlyClose(bool onlyClose);
    bool isAvailable(Button button) const { return !m_onlyClose || button == Button::close; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<Button> buttonAt(QPointF position) const;

    Theme& m_theme;
    QWidget* m_window;
    bool m_hover = false;
    bool m_onlyClose = false;
    std::optional<Button> m_pressed;
};

// Makes a press in `area` move its window: the window system's own move
// where it offers one, else the window follows the pointer until release.
// Presses the area's children do not take reach it too. Lives as long as
// the area.
class WindowDrag : public QObject {
    Q_OBJECT

public:
    explicit WindowDrag(QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_area;
    std::optional<QPoint> m_grab; // the pointer's offset from the window's corner
};

class FramelessWindow : public QWidget {
    Q_OBJECT

public:
    // Presses this close to an edge resize the window.
    static constexpr double resizeBand = 5.0;

    FramelessWindow(Theme& theme, const DynamicColor& tint, bool translucent, QWidget* parent = nullptr);
    ~FramelessWindow() override;

    // Fills the window, over its glass and under its buttons.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    WindowGlass* glass() const { return m_glass; }
    WindowButtons* buttons() const { return m_buttons; }

    // The edges a press at `position` (window coordinates) would resize;
    // none while maximised or full screen.
    Qt::Edges edgesAt(QPointF position) const;

signals:
    void hidden();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Closing, from its button or the desktop's, hides it and keeps its
    // window of the window system, which Qt would let go of: opened
    // again, it comes up as a window shown again does.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCursor(Qt::Edges edges);

    WindowGlass* m_glass;
    QPointer<QWidget> m_content;
    WindowButtons* m_buttons;
    Qt::Edges m_cursorEdges;
};

} // namespace quarn
