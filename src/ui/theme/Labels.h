#pragma once

// Themed texts and marks: a title with an optional second line (QNLabel),
// the heading above a card (QNSec), the note under a card (QNNote), a
// coloured dot (QNDot), a lone symbol (SymbolMark), and the colour a view
// gives a label of its own.

#include "ui/theme/Color.h"

#include <QLabel>
#include <QWidget>

#include <optional>

namespace quarn {

class Theme;

// Makes a label draw its text in `color` (its palette's window text).
void setLabelColor(QWidget* label, const QColor& color);

// One line of text that ends in an ellipsis when it does not fit.
class QNElidedText : public QWidget {
    Q_OBJECT

public:
    explicit QNElidedText(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text as it fits the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// A title that wraps as needed and, when given, a second line in smaller
// secondary text cut to one line. As wide as offered.
class QNLabel : public QWidget {
    Q_OBJECT

public:
    QNLabel(Theme& theme, const QString& title, const std::optional<QString>& sub = std::nullopt,
        QWidget* parent = nullptr);

    QString title() const;
    std::optional<QString> sub() const;
    void setTitle(const QString& title);
    void setSub(const std::optional<QString>& sub);

    QLabel* titleLabel() const { return m_title; }
    QNElidedText* subLabel() const { return m_sub; }

private:
    void applyTheme();

    Theme& m_theme;
    QLabel* m_title;
    QNElidedText* m_sub;
};

// The heading above a card, shown as written.
class QNSec : public QLabel {
    Q_OBJECT

public:
    QNSec(Theme& theme, const QString& text, QWidget* parent = nullptr);

private:
    void applyTheme();

    Theme& m_theme;
};

// A note under a card, in the caller's colour, wrapping onto as many lines
// as its width needs.
class QNNote : public QLabel {
    Q_OBJECT

public:
    QNNote(Theme& theme, const QString& text, const DynamicColor& color, QWidget* parent = nullptr);

    DynamicColor color() const { return m_color; }
    void setColor(const DynamicColor& color);

private:
    void applyTheme();

    Theme& m_theme;
    DynamicColor m_color;
};

// One symbol set at `pointSize` in a colour of the theme, filling the
// widget (Symbols::side(pointSize) square).
class SymbolMark : public QWidget {
    Q_OBJECT

public:
    SymbolMark(Theme& theme, const char* symbol, double pointSize, const DynamicColor& color, QFont::Weight weight,
        QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    const char* m_symbol;
    DynamicColor m_color;
    QFont::Weight m_weight;
};

// A filled circle `size` across. With a halo, a ring 3 wide of the halo
// colour shows around it; the widget is then 6 larger so the ring is not
// cut off, with the dot at its centre.
class QNDot : public QWidget {
    Q_OBJECT

public:
    QNDot(Theme& theme, const DynamicColor& color, double size, const std::optional<DynamicColor>& halo = std::nullopt,
        QWidget* parent = nullptr);

    void setColor(const DynamicColor& color);
    void setHalo(const std::optional<DynamicColor>& halo);

    // Draws a dot centred on `centre`, for views that paint dots themselves.
    static void paint(QPainter& painter, QPointF centre, double size, const QColor& color,
        const std::optional<QColor>& halo = std::nullopt);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateSize();

    Theme& m_theme;
    DynamicColor m_color;
    double m_size;
    std::optional<DynamicColor> m_halo;
};

} // namespace quarn
