#pragma once

// The themed switch: its label, then a small capsule whose knob slides to
// the trailing end when on. Only the capsule takes clicks; the label is
// just text. Drawn faded (the capsule, not the label) when disabled.

#include "ui/theme/Animated.h"
#include "ui/theme/ControlStyles.h"
#include "ui/theme/KeyboardFocus.h"

#include <QAbstractButton>

namespace quarn {

class Theme;

class QNSwitch : public QAbstractButton, public FocusShaped {
    Q_OBJECT

public:
    explicit QNSwitch(Theme& theme, const QString& label = {}, QWidget* parent = nullptr);

    bool isHovered() const { return m_hover; }
    QNSwitchStyle::Look look() const;
    // Where the capsule lies in the widget.
    QRectF capsuleRect() const;
    // The ring goes round the capsule, the part that takes clicks.
    FocusShape focusShape() const override { return {capsuleRect(), capsuleRect().height() / 2.0}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHover(bool hover);
    double labelWidth() const;

    Theme& m_theme;
    bool m_hover = false;
    Animated m_hoverAmount;
    Animated m_onAmount;
};

} // namespace quarn
