#include "ui/onboarding/Wallpaper.h"

#include <QColorSpace>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>

namespace quarn::Wallpaper {

namespace {

// xorshift64 with shifts 13, 7 and 17; each step gives a number in [0, 1)
// from the state's last four decimal digits.
class Specks {
public:
    double next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<double>(m_state % 10000) / 10000.0;
    }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ULL;
};

QImage makeGrain()
{
    QImage image(grainSide, grainSide, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setColorSpace(QColorSpace::SRgb);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const GrainDot& dot : grainDots()) {
        QColor color = dot.white ? QColor(255, 255, 255) : QColor(0, 0, 0);
        color.setAlphaF(static_cast<float>(dot.alpha));
        painter.fillRect(QRectF(dot.x, dot.y, 1.0, 1.0), color);
    }
    return image;
}

} // namespace

std::vector<GrainDot> grainDots()
{
    Specks specks;
    std::vector<GrainDot> dots;
    dots.reserve(grainDotCount);
    for (int i = 0; i < grainDotCount; ++i) {
        GrainDot dot;
        dot.x = specks.next() * grainSide;
        dot.y = specks.next() * grainSide;
        dot.alpha = specks.next() * 0.18;
        dot.white = specks.next() < 0.5;
        dots.push_back(dot);
    }
    return dots;
}

const QImage& grainImage()
{
    // Made once, even when first asked for from two places at once.
    static const QImage image = makeGrain();
    return image;
}

std::array<QColor, 2> gradient(Appearance appearance)
{
    if (appearance == Appearance::dark)
        return {QColor(0x1B2340), QColor(0x2A1C3E)};
    return {QColor(0xC9D8F5), QColor(0xE8D6F2)};
}

std::array<Blob, 3> blobs(QSizeF size, Appearance appearance, const QColor& accent)
{
    const double w = size.width();
    const double h = size.height();
    // Each circle fills a frame of its width and the full height: its
    // diameter is that width unless the height is smaller.
    const auto diameter = [h](double width) { return std::min(width, h); };
    return {{
        {accent, appearance == Appearance::dark ? 0.55 : 0.45, QPointF(0.22 * w, 0.25 * h), diameter(0.55 * w), 40.0},
        {QColor(0xE46AA6), 0.4, QPointF(0.72 * w, 0.05 * h), diameter(0.45 * w), 46.0},
        {QColor(0xEF9442), 0.3, QPointF(0.92 * w, 0.6 * h), diameter(0.35 * w), 40.0},
    }};
}

void paint(QPainter& painter, const QRectF& rect, Appearance appearance, const QColor& accent)
{
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.translate(rect.topLeft());
    const QRectF area(QPointF(0, 0), rect.size());

    const auto colors = gradient(appearance);
    QLinearGradient diagonal(area.topLeft(), area.bottomRight());
    diagonal.setColorAt(0.0, colors[0]);
    diagonal.setColorAt(1.0, colors[1]);
    painter.fillRect(area, diagonal);

    // A blurred disc: full strength well inside the circle, fading out over
    // the blur radius on either side of its edge.
    painter.setPen(Qt::NoPen);
    for (const Blob& blob : blobs(rect.size(), appearance, accent)) {
        const double radius = blob.diameter / 2.0;
        const double outer = radius + blob.blur;
        if (outer <= 0.0)
            continue;
        QRadialGradient soft(blob.centre, outer);
        QColor full = blob.color;
        full.setAlphaF(static_cast<float>(blob.opacity));
        QColor half = full;
        half.setAlphaF(static_cast<float>(blob.opacity / 2.0));
        QColor none = full;
        none.setAlphaF(0.0f);
        const double inner = std::max(0.0, radius - blob.blur) / outer;
        soft.setColorAt(0.0, full);
        soft.setColorAt(inner, full);
        soft.setColorAt(radius / outer, half);
        soft.setColorAt(1.0, none);
        painter.setBrush(soft);
        painter.drawEllipse(blob.centre, outer, outer);
    }

    // Drawing happens on the main thread only, so the tile can be kept too.
    static const QPixmap tile = grainImage().isNull() ? QPixmap() : QPixmap::fromImage(grainImage());
    if (!tile.isNull())
        painter.drawTiledPixmap(area, tile);
    painter.restore();
}

} // namespace quarn::Wallpaper
