#pragma once

// The desktop picture behind the tray demo, drawn in code: a diagonal
// gradient of the appearance, three large soft colour blobs (the first in
// the accent colour) and a fine grain tiled over it. The grain is one
// 160-pixel image made once from a fixed sequence of specks, so it never
// changes between runs.

#include "platform/Appearance.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <vector>

class QPainter;

namespace quarn::Wallpaper {

inline constexpr int grainSide = 160;
inline constexpr int grainDotCount = 8960;

// One speck of the grain: a 1-pixel square at (x, y), white or black.
struct GrainDot {
    double x = 0.0;
    double y = 0.0;
    double alpha = 0.0;
    bool white = false;
    bool operator==(const GrainDot&) const = default;
};

// Every speck, in the order they are drawn.
std::vector<GrainDot> grainDots();
// The grain image (premultiplied ARGB, sRGB), made on first use and shared;
// a null image when it could not be made.
const QImage& grainImage();

// The gradient's colours from the top leading corner to the bottom
// trailing one.
std::array<QColor, 2> gradient(Appearance appearance);

struct Blob {
    QColor color; // opaque
    double opacity = 0.0;
    QPointF centre;
    double diameter = 0.0;
    double blur = 0.0;
};
// The three blobs, back to front, for an area of `size`.
std::array<Blob, 3> blobs(QSizeF size, Appearance appearance, const QColor& accent);

// Draws the whole picture into `rect`, clipped to it.
void paint(QPainter& painter, const QRectF& rect, Appearance appearance, const QColor& accent);

} // namespace quarn::Wallpaper
