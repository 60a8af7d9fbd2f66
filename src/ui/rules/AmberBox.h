#pragma once

// The faint amber card the Rules page warns on: a wash with a hairline
// edge, a warning sign and a text in amber. The boxes built on it lay the
// sign and the text out as they need.

#include <QFont>
#include <QWidget>

class QLabel;

namespace quarn {

class Theme;

class AmberBox : public QWidget {
    Q_OBJECT

protected:
    // `symbol` is the sign's symbol name, drawn in `weight`.
    AmberBox(Theme& theme, const char* symbol, QFont::Weight weight, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;

    Theme& m_theme;
    QLabel* m_symbol;
    QLabel* m_text;

private:
    void applyTheme();

    const char* m_symbolName;
    QFont::Weight m_weight;
};

} // namespace quarn
