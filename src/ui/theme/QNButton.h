#pragma once

// The themed push button: one of four kinds, regular or large, that tints
// under the pointer, darkens and shrinks a little while pressed, and is
// drawn faded when disabled. It never acts on its own: connect `clicked`.

#include "ui/theme/Animated.h"
#include "ui/theme/ControlStyles.h"
#include "ui/theme/KeyboardFocus.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>
#include <string>

namespace quarn {

class Theme;
class ShadowUnder;
struct ShadowShape;

class QNButton : public QAbstractButton, public FocusShaped {
    Q_OBJECT

public:
    QNButton(Theme& theme, const QString& text, QNButtonStyle style = {}, QWidget* parent = nullptr);
    ~QNButton() override;

    QNButtonStyle buttonStyle() const { return m_style; }
    void setButtonStyle(QNButtonStyle style);

    // A symbol before the text, 6 apart (or alone when the text is empty).
    void setSymbol(const std::string& name, double size = 11.0, QFont::Weight weight = QFont::Bold);
    std::optional<std::string> symbol() const { return m_symbol; }
    // Puts the symbol after the text instead, `spacing` apart, as buttons
    // that open an outside link show their arrow.
    void setSymbolAfterText(double spacing);
    bool symbolAfterText() const { return m_symbolAfter; }

    bool isHovered() const { return m_hover; }
    // What is drawn at this moment.
    QNButtonStyle::Look look() const;
    // The label as it fits the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The shadow under the button at this moment.
    ShadowShape shadowShape() const;
    FocusShape focusShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redraw();
    void attachShadow();
    void setHover(bool hover);
    void setPressed(bool pressed);
    QRectF chromeRect() const;
    double symbolSide() const;

    Theme& m_theme;
    QNButtonStyle m_style;
    std::optional<std::string> m_symbol;
    double m_symbolSize = 11.0;
    QFont::Weight m_symbolWeight = QFont::Bold;
    bool m_symbolAfter = false;
    double m_symbolSpacing = 6.0;
    bool m_hover = false;
    Animated m_hoverAmount;
    Animated m_pressAmount;
    QPointer<ShadowUnder> m_shadow;
};

} // namespace quarn
