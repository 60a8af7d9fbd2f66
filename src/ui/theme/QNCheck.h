#pragma once

// The themed check box: a 16-point box, then its label; a click anywhere on
// either toggles it. No hover look and no animation.

#include "ui/theme/ControlStyles.h"
#include "ui/theme/KeyboardFocus.h"

#include <QAbstractButton>

namespace quarn {

class Theme;

class QNCheck : public QAbstractButton, public FocusShaped {
    Q_OBJECT

public:
    explicit QNCheck(Theme& theme, const QString& label = {}, QWidget* parent = nullptr);

    QRectF boxRect() const;
    FocusShape focusShape() const override { return {boxRect(), QNCheckStyle::cornerRadius}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

} // namespace quarn
