#pragma once

// One menu-bar icon choice drawn as a glyph, as the Menu bar settings and
// onboarding show it: the theme's symbol at `size` points (a little over
// half that for the dot), or the program's own glyph filling a square two
// points larger than `size`, in the colour of text.

#include "app/Preferences.h"
#include "ui/theme/Color.h"
#include "ui/theme/Theme.h"

#include <QFont>
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <string_view>

namespace quarn {

class MenuBarGlyph : public QWidget {
    Q_OBJECT

public:
    struct Layout {
        std::optional<std::string_view> symbol; // none: the program's own glyph
        double pointSize = 0; // of the symbol
        QSizeF box; // what the glyph fills

        bool operator==(const Layout&) const = default;
    };

    // The dot is drawn at this share of the size.
    static constexpr double dotScale = 0.55;

    // Where and how large `icon` is drawn at `size`.
    static Layout layout(MenuBarIcon icon, double size);

    MenuBarGlyph(Theme& theme, MenuBarIcon icon, double size, QFont::Weight weight, QWidget* parent = nullptr);

    MenuBarIcon icon() const { return m_icon; }
    void setIcon(MenuBarIcon icon);
    // Text colour by default.
    void setColor(DynamicColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    MenuBarIcon m_icon;
    double m_size;
    QFont::Weight m_weight;
    DynamicColor m_color = Theme::ink;
};

} // namespace quarn
