#pragma once

// The image of the tray icon: the glyph the user chose for it, as a
// template image (one colour, taking the panel's tint), or, while there are
// problems, the same glyph beside an orange dot in its top-right corner.
// The panels of this desktop do not tint images themselves, so the image is
// drawn in the tint it would get: the tray's own colour for its icons where
// the tray gives one, else black or white to stand out from the panel
// under the icon, else the tint of the appearance in effect.

#include "app/Preferences.h"
#include "platform/Appearance.h"
#include "platform/TrayColors.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSizeF>

#include <optional>
#include <string_view>

class QPainter;

namespace quarn {

class StatusImage {
public:
    static constexpr double assetSide = 16; // the program's own glyph
    static constexpr double symbolPointSize = 15;
    static constexpr double dotSide = 6;
    static constexpr double dotInset = 1; // from the top and right edges
    static constexpr double badgeWidth = 4; // added to the glyph's width
    static constexpr double minimumBadgedHeight = 16;
    static constexpr std::string_view accessibilityDescription = "Quarn";

    // The image for `icon`, with the problem dot when `hasProblems`. A fresh
    // value on every call.
    static StatusImage make(MenuBarIcon icon, bool hasProblems);
    // The size of the image with the dot around a glyph of this size.
    static QSizeF badgedSize(QSizeF glyph);

    // The glyph's colour: white in dark appearance, black otherwise.
    static QColor tint(Appearance appearance);
    static QColor dotColor(Appearance appearance);

    // How the image is drawn: the glyph's colour, and the appearance whose
    // shade of the dot goes with it.
    struct Look {
        QColor tint;
        Appearance appearance = Appearance::light;

        bool operator==(const Look&) const = default;
    };
    static Look look(Appearance appearance) { return {tint(appearance), appearance}; }
    // The look on a panel: the tray's colour for its icons, where it gives
    // one; else black or white, whichever stands out more from the panel's
    // colour; else the look of `fallback`.
    static Look lookOn(const TrayColors::Colors& panel, Appearance fallback);

    MenuBarIcon icon() const { return m_icon; }
    bool hasDot() const { return m_hasDot; }
    // Without problems: left to the panel to tint.
    bool isTemplate() const { return !m_hasDot; }
    // The symbol drawn; none for the program's own glyph.
    std::optional<std::string_view> symbol() const { return m_icon.symbolName(); }
    // Empty when the symbol is unknown.
    QSizeF glyphSize() const { return m_glyphSize; }
    QSizeF size() const { return m_hasDot ? badgedSize(m_glyphSize) : m_glyphSize; }

    // Draws the image into `rect` (its own size) as it looks at `appearance`.
    void paint(QPainter& painter, const QRectF& rect, Appearance appearance) const;
    void paint(QPainter& painter, const QRectF& rect, const Look& look) const;
    // The image at `appearance`, at `devicePixelRatio` pixels per point.
    QImage render(Appearance appearance, qreal devicePixelRatio = 1) const;
    QImage render(const Look& look, qreal devicePixelRatio = 1) const;
    // For the tray: the image at one and two pixels per point.
    QIcon trayIcon(Appearance appearance) const;
    QIcon trayIcon(const Look& look) const;

private:
    StatusImage(MenuBarIcon icon, bool hasDot, QSizeF glyphSize);
    void paintGlyph(QPainter& painter, const QRectF& box, const QColor& color) const;

    MenuBarIcon m_icon;
    bool m_hasDot = false;
    QSizeF m_glyphSize;
};

} // namespace quarn
