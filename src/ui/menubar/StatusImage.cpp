#include "ui/menubar/StatusImage.h"

#include "ui/menubar/QuarnGlyph.h"
#include "ui/theme/Symbols.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace quarn {

StatusImage::StatusImage(MenuBarIcon icon, bool hasDot, QSizeF glyphSize)
    : m_icon(icon)
    , m_hasDot(hasDot)
    , m_glyphSize(glyphSize)
{
}

StatusImage StatusImage::make(MenuBarIcon icon, bool hasProblems)
{
    QSizeF glyph(assetSide, assetSide);
    if (const auto name = icon.symbolName()) {
        const double side = Symbols::isKnown(*name) ? Symbols::side(symbolPointSize) : 0.0;
        glyph = QSizeF(side, side);
    }
    return StatusImage(icon, hasProblems, glyph);
}

QSizeF StatusImage::badgedSize(QSizeF glyph)
{
    return QSizeF(glyph.width() + badgeWidth, std::max(glyph.height(), minimumBadgedHeight));
}

QColor StatusImage::tint(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor StatusImage::dotColor(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
}

namespace {

// Relative luminance, as contrast ratios are reckoned.
double luminance(const QColor& color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// Whether white stands out more from `color` than black does.
bool isDark(const QColor& color)
{
    const double l = luminance(color);
    return (1.0 + 0.05) / (l + 0.05) > (l + 0.05) / (0.0 + 0.05);
}

} // namespace

StatusImage::Look StatusImage::lookOn(const TrayColors::Colors& panel, Appearance fallback)
{
    if (panel.foreground && panel.foreground->isValid())
        return {*panel.foreground, isDark(*panel.foreground) ? Appearance::light : Appearance::dark};
    if (panel.background && panel.background->isValid())
        return look(isDark(*panel.background) ? Appearance::dark : Appearance::light);
    return look(fallback);
}

void StatusImage::paintGlyph(QPainter& painter, const QRectF& box, const QColor& color) const
{
    if (const auto name = symbol())
        Symbols::paint(painter, *name, box, color, QFont::Normal);
    else
        QuarnGlyph::paint(painter, box, color, QFont::Normal);
}

void StatusImage::paint(QPainter& painter, const QRectF& rect, Appearance appearance) const
{
    paint(painter, rect, look(appearance));
}

void StatusImage::paint(QPainter& painter, const QRectF& rect, const Look& look) const
{
    const QColor& color = look.tint;
    if (!m_hasDot) {
        paintGlyph(painter, QRectF(rect.topLeft(), m_glyphSize), color);
        return;
    }
    // Left-aligned and centred from top to bottom, the dot 1 pt in from the
    // top and right edges.
    const double y = rect.top() + (rect.height() - m_glyphSize.height()) * 0.5;
    paintGlyph(painter, QRectF(QPointF(rect.left(), y), m_glyphSize), color);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor(look.appearance));
    painter.drawEllipse(QRectF(rect.right() - dotSide - dotInset, rect.top() + dotInset, dotSide, dotSide));
    painter.restore();
}

QImage StatusImage::render(Appearance appearance, qreal devicePixelRatio) const
{
    return render(look(appearance), devicePixelRatio);
}

QImage StatusImage::render(const Look& look, qreal devicePixelRatio) const
{
    const QSizeF points = size();
    const int width = std::max(1, int(std::ceil(points.width() * devicePixelRatio)));
    const int height = std::max(1, int(std::ceil(points.height() * devicePixelRatio)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    image.setText(QStringLiteral("Description"),
        QString::fromUtf8(accessibilityDescription.data(), qsizetype(accessibilityDescription.size())));
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), points), look);
    return image;
}

QIcon StatusImage::trayIcon(Appearance appearance) const
{
    return trayIcon(look(appearance));
}

QIcon StatusImage::trayIcon(const Look& look) const
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0})
        icon.addPixmap(QPixmap::fromImage(render(look, ratio)));
    return icon;
}

} // namespace quarn
