#pragma once

// A widget's drawing kept as a picture between paints: what stays the same
// from one paint to the next is drawn once, at the scale the painter draws
// at, and copied after.

#include <QImage>
#include <QSize>

#include <functional>

class QPainter;

namespace quarn {

// How many pixels of its device a painter draws for one of its units: the
// screen's scale, or that of a rendering into a picture; 1 at the least.
qreal deviceScale(const QPainter& painter);

class KeptPicture {
public:
    // Draws the picture at the painter's origin. It is painted first, with
    // `paint` on a transparent, antialiased picture of `size` at the
    // painter's scale, when there is none or its size or scale differ.
    void draw(QPainter& painter, QSize size, const std::function<void(QPainter&)>& paint);
    // The next draw paints the picture again.
    void forget() { m_image = QImage(); }

private:
    QImage m_image;
};

} // namespace quarn
