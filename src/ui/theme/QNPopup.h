#pragma once

// The themed pop-up menu button: a label and an up-and-down chevron on a
// control-coloured rounded rectangle that lightens under the pointer.
// Pressing it opens its menu, whose actions the caller adds and which make
// the choice themselves.

#include "ui/theme/Animated.h"
#include "ui/theme/ControlStyles.h"
#include "ui/theme/KeyboardFocus.h"

#include <QAbstractButton>
#include <QPointer>

class QMenu;

namespace quarn {

class Theme;
class ShadowUnder;
class QNElidedText;
struct ShadowShape;

class QNPopup : public QAbstractButton, public FocusShaped {
    Q_OBJECT

public:
    QNPopup(Theme& theme, const QString& label, QNPopupStyle style = {}, QWidget* parent = nullptr);
    ~QNPopup() override;

    QNPopupStyle popupStyle() const { return m_style; }
    QMenu* menu() const { return m_menu; }

    // A text label; replaces a label widget.
    void setLabel(const QString& label);
    // A label of the caller's making, such as an app's tile and name; the
    // popup takes it over. It is shown at its ideal width, and narrower only
    // in a field popup without room for it.
    void setLabelWidget(QWidget* label);
    QWidget* labelWidget() const { return m_label; }
    // The text label as it fits now; the empty text with a label widget.
    QString shownText() const;

    bool isHovered() const { return m_hover; }
    ChromeLook look() const;
    // Where the label and the chevron lie.
    QRect labelRect() const;
    QRectF chevronRect() const;

    void showMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    ShadowShape shadowShape() const;
    FocusShape focusShape() const override { return {QRectF(rect()), m_style.cornerRadius()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void redraw();
    void attachShadow();
    void applyTheme();
    void placeLabel();
    void setHover(bool hover);
    double chevronSide() const;

    Theme& m_theme;
    QNPopupStyle m_style;
    QMenu* m_menu;
    QWidget* m_label = nullptr;
    QNElidedText* m_text = nullptr;
    bool m_hover = false;
    Animated m_hoverAmount;
    QPointer<ShadowUnder> m_shadow;
};

} // namespace quarn
