#pragma once

// The picker card's own small controls, lighter than the settings window's:
// a key cap (KeyCap), a key hint in the footer (FooterHint), a small check
// box with a hover highlight (SmallCheck), and the card's glass background
// (PickerGlass).

#include "ui/theme/Animated.h"
#include "ui/theme/KeptPicture.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace quarn {

class Theme;

// A key's text on a faint rounded square, wider for longer texts.
class KeyCap : public QWidget {
    Q_OBJECT

public:
    static constexpr double fontSize = 11.0;
    static constexpr double padding = 5.0;
    static constexpr double minimumSide = 20.0;
    static constexpr double cornerRadius = 5.0;

    KeyCap(Theme& theme, const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }

    // The cap's size for a text, and the cap drawn into `box`, for views
    // that paint caps themselves.
    static QSizeF size(const QString& text);
    static void paint(QPainter& painter, const QRectF& box, const QString& text, const Theme& theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_text;
};

// A button on a rounded highlight that fades in under the pointer, its
// text turning from the secondary colour to the primary one as it does.
class HoverHighlightButton : public QAbstractButton {
    Q_OBJECT

public:
    bool isHovered() const { return m_hover; }

protected:
    HoverHighlightButton(Theme& theme, QWidget* parent);

    // Paints the highlight over the whole button, its corners of `radius`;
    // how far it has faded in, from 0 to 1.
    double paintHighlight(QPainter& painter, double radius) const;
    // The text's colour that far into the fade.
    QColor textColor(double hover) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    Theme& m_theme;

private:
    void setHover(bool hover);

    bool m_hover = false;
    Animated m_hoverAmount;
};

// A footer hint: an optional label and key caps on a rounded highlight that
// shows under the pointer; a click runs the hint's action.
class FooterHint : public HoverHighlightButton {
    Q_OBJECT

public:
    static constexpr double fixedHeight = 30.0;
    static constexpr double padding = 8.0;
    static constexpr double spacing = 4.0;
    static constexpr double cornerRadius = 7.0;

    FooterHint(Theme& theme, const std::optional<QString>& label, const QStringList& keys, std::function<void()> action,
        QWidget* parent = nullptr);

    std::optional<QString> label() const { return m_label; }
    const QStringList& keys() const { return m_keys; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The label and the key caps, the label's colour `hover` of the way
    // to the hovered one.
    void paintContent(QPainter& painter, double hover) const;

    std::optional<QString> m_label;
    QStringList m_keys;
    KeptPicture m_picture;
};

// A 14-point check box and its one-line label on a rounded highlight that
// shows under the pointer; a click anywhere on it flips it.
class SmallCheck : public HoverHighlightButton {
    Q_OBJECT

public:
    static constexpr double fixedHeight = 30.0;
    static constexpr double padding = 8.0;
    static constexpr double spacing = 8.0;
    static constexpr double boxSide = 14.0;
    static constexpr double boxRadius = 4.0;
    static constexpr double cornerRadius = 7.0;

    explicit SmallCheck(Theme& theme, const QString& label = {}, QWidget* parent = nullptr);

    QRectF boxRect() const;
    // The label as it fits the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The card's background: a frosted layer (opaque where nothing can show
// through the window), a wash of the accent colour from the top-left corner,
// and a faint light from the top.
namespace PickerGlass {

// The frosted layer's colour.
QColor material(const Theme& theme, bool translucent);
void paint(QPainter& painter, const QRectF& box, const Theme& theme, bool translucent);

} // namespace PickerGlass

} // namespace quarn
