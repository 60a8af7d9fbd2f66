/*
 * Symbols are drawn by name from a fixed table. A table entry that names a picture is rendered
 * from an SVG resource, tinted to the requested colour and cached per size and colour. An entry
 * without one is built as strokes and fills in a 16 × 16 frame and scaled into the box, with a
 * stroke width that follows the font weight. paint does the drawing for both kinds, and pixmap
 * wraps it in a square image sized by side.
 */
#include "ui/theme/Symbols.h"

#include "ui/theme/KeptPicture.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <array>
#include <cmath>

namespace quarn::Symbols {

namespace {

// Each entry pairs a symbol name with the name of its SVG picture. Every entry with an empty
// picture name has a matching case in drawn.
constexpr std::array<Entry, 38> entries{{
    {"arrow.branch", ""},
    {"arrow.clockwise", "arrow.clockwise"},
    {"arrow.down", ""},
    {"arrow.right", ""},
    {"arrow.triangle.branch", ""},
    {"arrow.up", ""},
    {"arrow.up.right", ""},
    {"battery.75percent", ""},
    {"calendar", "calendar"},
    {"checkmark", "checkmark"},
    {"checkmark.circle.fill", ""},
    {"checkmark.shield", ""},
    {"chevron.down", "chevron.down"},
    {"chevron.right", "chevron.right"},
    {"chevron.up.chevron.down", ""},
    {"circle.fill", ""},
    {"command", ""},
    {"cursorarrow", ""},
    {"exclamationmark", ""},
    {"exclamationmark.triangle", "exclamationmark.triangle"},
    {"exclamationmark.triangle.fill", "exclamationmark.triangle.fill"},
    {"globe", ""},
    {"line.3.horizontal", "line.3.horizontal"},
    {"link", ""},
    {"magnifyingglass", "magnifyingglass"},
    {"menubar.rectangle", ""},
    {"play.fill", "play.fill"},
    {"plus", "plus"},
    {"plus.square.on.square", "plus.square.on.square"},
    {"safari", ""},
    {"shield", ""},
    {"shuffle", "shuffle"},
    {"sidebar.left", "sidebar.left"},
    {"signpost.right", ""},
    {"slider.horizontal.3", ""},
    {"trash", "trash"},
    {"wifi", "wifi"},
    {"xmark", "xmark"},
}};
// A linear search over the table; an unknown name gives null.
const Entry* find(std::string_view name)
{
    for (const Entry& entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// Stroke width of the drawn shapes in their 16-unit frame: regular matches
// the pictures' strokes, heavier weights thicken it.
double strokeFor(QFont::Weight weight)
{
    // Each hundred of weight above Normal thickens the stroke by 14%. Bold (700) is three steps:
    // 1.6 × 1.42 ≈ 2.27. The result stays between 0.9 and 3.0.
    const double steps = (static_cast<double>(weight) - static_cast<double>(QFont::Normal)) / 100.0;
    return std::clamp(1.6 * (1.0 + 0.14 * steps), 0.9, 3.0);
}

// Two chevrons 3.5 apart: the upper one points up, the lower one down.
QPainterPath chevronPair()
{
    QPainterPath path;
    path.moveTo(4.5, 6.5);
    path.lineTo(8, 3);
    path.lineTo(11.5, 6.5);
    path.moveTo(4.5, 9.5);
    path.lineTo(8, 13);
    path.lineTo(11.5, 9.5);
    return path;
}

// An open arrowhead at `tip`, pointing away from `from`.
void arrowHead(QPainterPath& path, QPointF tip, QPointF from, double length)
{
    const QPointF direction = tip - from;
    const double norm = std::hypot(direction.x(), direction.y());
    if (norm <= 0.0)
        return;
    const QPointF unit = direction / norm;
    const QPointF normal(-unit.y(), unit.x());
    // The two arms run back along the direction and out along its normal by `length` each, so they
    // meet the shaft at 45 degrees. A zero-length direction draws no head.
    path.moveTo(tip - unit * length + normal * length);
    path.lineTo(tip);
    path.lineTo(tip - unit * length - normal * length);
}

// A solid triangular arrowhead with its tip at `tip`, pointing up.
void triangleHead(QPainterPath& path, QPointF tip)
{
    // Closed so it can be filled: 6 wide and 3.6 deep below the tip.
    path.moveTo(tip);
    path.lineTo(tip + QPointF(3.0, 3.6));
    path.lineTo(tip + QPointF(-3.0, 3.6));
    path.closeSubpath();
}

void straightArrow(QPainterPath& path, QPointF from, QPointF tip)
{
    path.moveTo(from);
    path.lineTo(tip);
    arrowHead(path, tip, from, 4.5);
}

QPainterPath checkmarkPath(QPointF origin, double scale)
{
    QPainterPath path;
    // A short arm down to the bottom and a long one up to the right, scaled about `origin`.
    path.moveTo(origin + QPointF(0.0, 2.6) * scale);
    path.lineTo(origin + QPointF(2.4, 5.0) * scale);
    path.lineTo(origin + QPointF(7.0, 0.0) * scale);
    return path;
}

QPainterPath shieldOutline()
{
    QPainterPath path;
    // Straight top and sides, with two curves meeting at the point (8, 14.5).
    path.moveTo(8, 1.5);
    path.lineTo(13.5, 3.5);
    path.lineTo(13.5, 8);
    path.cubicTo(13.5, 11, 11, 13.3, 8, 14.5);
    path.cubicTo(5, 13.3, 2.5, 11, 2.5, 8);
    path.lineTo(2.5, 3.5);
    path.closeSubpath();
    return path;
}

void command(QPainterPath& path)
{
    path.moveTo(6, 4);
    path.lineTo(6, 12);
    path.moveTo(10, 4);
    path.lineTo(10, 12);
    path.moveTo(4, 6);
    path.lineTo(12, 6);
    path.moveTo(4, 10);
    path.lineTo(12, 10);
    // The four loops, each the outer three quarters of a circle.
    path.arcMoveTo(QRectF(2, 2, 4, 4), 0);
    path.arcTo(QRectF(2, 2, 4, 4), 0, 270);
    path.arcMoveTo(QRectF(10, 2, 4, 4), 270);
    path.arcTo(QRectF(10, 2, 4, 4), 270, 270);
    path.arcMoveTo(QRectF(2, 10, 4, 4), 90);
    path.arcTo(QRectF(2, 10, 4, 4), 90, 270);
    path.arcMoveTo(QRectF(10, 10, 4, 4), 180);
    path.arcTo(QRectF(10, 10, 4, 4), 180, 270);
}

void link(QPainterPath& path)
{
    // Two chain links, tilted, overlapping in the middle.
    QPainterPath links;
    // Each link is 9.2 × 5.8 with corners of half its height, so its ends are round. They overlap
    // from −1.6 to 1.6 around the origin before being tilted and moved to the frame's centre.
    links.addRoundedRect(QRectF(-7.6, -2.9, 9.2, 5.8), 2.9, 2.9);
    links.addRoundedRect(QRectF(-1.6, -2.9, 9.2, 5.8), 2.9, 2.9);
    QTransform tilt;
    tilt.translate(8, 8);
    tilt.rotate(-45);
    path.addPath(tilt.map(links));
}

// Shapes drawn in a 16 × 16 frame: strokes in `stroked`, solid areas in
// `filled`. `stroke` is the width strokes will be drawn with, for shapes
// that cut strokes out of solid areas.
bool drawn(std::string_view name, double stroke, QPainterPath& stroked, QPainterPath& filled)
{
    if (name == "circle.fill") {
        filled.addEllipse(QPointF(8, 8), 7, 7);
    } else if (name == "checkmark.circle.fill") {
        QPainterPath disc;
        disc.addEllipse(QPointF(8, 8), 7, 7);
        // The check is cut out of the disc with the same width and round ends the strokes get, so
        // the cut follows the weight.
        QPainterPathStroker cut;
        cut.setWidth(stroke);
        cut.setCapStyle(Qt::RoundCap);
        cut.setJoinStyle(Qt::RoundJoin);
        filled = disc.subtracted(cut.createStroke(checkmarkPath(QPointF(4.5, 5.5), 1.0)));
    } else if (name == "checkmark.shield") {
        stroked = shieldOutline();
        stroked.addPath(checkmarkPath(QPointF(5.2, 5.6), 0.8));
    } else if (name == "shield") {
        stroked = shieldOutline();
    } else if (name == "chevron.up.chevron.down") {
        stroked = chevronPair();
    } else if (name == "arrow.up") {
        straightArrow(stroked, QPointF(8, 14), QPointF(8, 2.5));
    } else if (name == "arrow.down") {
        straightArrow(stroked, QPointF(8, 2), QPointF(8, 13.5));
    } else if (name == "arrow.right") {
        straightArrow(stroked, QPointF(2, 8), QPointF(13.5, 8));
    } else if (name == "arrow.up.right") {
        stroked.moveTo(3.5, 12.5);
        stroked.lineTo(12, 4);
        stroked.moveTo(5.5, 3.5);
        stroked.lineTo(12.5, 3.5);
        stroked.lineTo(12.5, 10.5);
    } else if (name == "arrow.triangle.branch") {
        stroked.moveTo(4.5, 15);
        stroked.lineTo(4.5, 5);
        triangleHead(filled, QPointF(4.5, 1.2));
        stroked.moveTo(4.5, 11.5);
        stroked.cubicTo(4.5, 8.5, 11.5, 9.5, 11.5, 6);
        stroked.lineTo(11.5, 5);
        triangleHead(filled, QPointF(11.5, 1.2));
    } else if (name == "arrow.branch") {
        stroked.moveTo(4.5, 15);
        stroked.lineTo(4.5, 2);
        arrowHead(stroked, QPointF(4.5, 2), QPointF(4.5, 15), 2.6);
        stroked.moveTo(4.5, 10.5);
        stroked.lineTo(13, 2);
        arrowHead(stroked, QPointF(13, 2), QPointF(4.5, 10.5), 2.6);
    } else if (name == "signpost.right") {
        stroked.moveTo(7, 8.5);
        stroked.lineTo(7, 14.5);
        stroked.moveTo(7, 1.5);
        stroked.lineTo(7, 2.5);
        filled.moveTo(2.5, 2.5);
        filled.lineTo(12, 2.5);
        filled.lineTo(14.5, 5.5);
        filled.lineTo(12, 8.5);
        filled.lineTo(2.5, 8.5);
        filled.closeSubpath();
    } else if (name == "safari") {
        stroked.addEllipse(QPointF(8, 8), 6.5, 6.5);
        filled.moveTo(11.5, 4.5);
        filled.lineTo(9.2, 9.2);
        filled.lineTo(4.5, 11.5);
        filled.lineTo(6.8, 6.8);
        filled.closeSubpath();
    } else if (name == "globe") {
        stroked.addEllipse(QPointF(8, 8), 6.5, 6.5);
        stroked.addEllipse(QPointF(8, 8), 2.9, 6.5);
        stroked.moveTo(1.5, 8);
        stroked.lineTo(14.5, 8);
    } else if (name == "link") {
        link(stroked);
    } else if (name == "battery.75percent") {
        stroked.addRoundedRect(QRectF(1.2, 4.2, 12, 7.6), 2, 2);
        filled.addRoundedRect(QRectF(14.1, 6.4, 1.4, 3.2), 0.6, 0.6);
        filled.addRoundedRect(QRectF(3, 6, 6.6, 4), 0.8, 0.8);
    } else if (name == "exclamationmark") {
        stroked.moveTo(8, 2.5);
        stroked.lineTo(8, 9.5);
        filled.addEllipse(QPointF(8, 13.2), 1.3, 1.3);
    } else if (name == "cursorarrow") {
        filled.moveTo(4, 1);
        filled.lineTo(4, 14);
        filled.lineTo(7, 11);
        filled.lineTo(9.3, 15.5);
        filled.lineTo(11.2, 14.6);
        filled.lineTo(9, 10.4);
        filled.lineTo(13.2, 10.4);
        filled.closeSubpath();
    } else if (name == "command") {
        command(stroked);
    } else if (name == "menubar.rectangle") {
        stroked.addRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
        filled.addRect(QRectF(1.5, 2.5, 13, 3.5));
    } else if (name == "slider.horizontal.3") {
        for (const auto& [y, knob] : {std::pair{3.5, 10.5}, std::pair{8.0, 5.0}, std::pair{12.5, 11.5}}) {
            stroked.moveTo(1.5, y);
            stroked.lineTo(14.5, y);
            filled.addEllipse(QPointF(knob, y), 2.2, 2.2);
        }
    } else {
        // Unknown names leave both paths empty.
        return false;
    }
    return true;
}

QString resourceOf(std::string_view picture)
{
    // The picture name becomes a resource path under :/symbols with an .svg suffix.
    return QStringLiteral(":/symbols/") + QString::fromUtf8(picture.data(), qsizetype(picture.size()))
        + QStringLiteral(".svg");
}

// Tinted renderings of the pictures, by file, pixel size and colour.
QHash<QString, QImage>& tintedPictures()
{
    static QHash<QString, QImage> cache;
    return cache;
}

QImage tintedPicture(const QString& path, int pixels, const QColor& color)
{
    QHash<QString, QImage>& cache = tintedPictures();
    // The key joins the path, the pixel size and the colour's RGBA in hex, so each size and tint
    // is rendered once.
    const QString key
        = path + QLatin1Char('@') + QString::number(pixels) + QLatin1Char('#') + QString::number(color.rgba(), 16);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    // An unreadable picture leaves a transparent image, which is still cached.
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // The picture's black becomes the tint, its opacity stays.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    // Past 512 renderings the whole cache is emptied before the new one is added.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, image);
    return image;
}

} // namespace

QString themeFile(const QString& relative)
{
    // Returns the path of the first match in the generic data directories, or an empty string when
    // there is none.
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("icons/Adwaita/") + relative);
}

std::span<const Entry> table()
{
    return entries;
}

bool isKnown(std::string_view name)
{
    return find(name) != nullptr;
}

QString pictureFile(std::string_view name)
{
    const Entry* entry = find(name);
    if (!entry || entry->picture.empty())
        return {};
    return resourceOf(entry->picture);
}

double side(double pointSize)
{
    return pointSize * 1.2;
}

void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color, QFont::Weight weight)
{
    const Entry* entry = find(name);
    // An unknown name or an empty box draws nothing.
    if (!entry || box.isEmpty())
        return;

    painter.save();
    if (entry->picture.empty()) {
        QPainterPath stroked;
        QPainterPath filled;
        const double stroke = strokeFor(weight);
        drawn(name, stroke, stroked, filled);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(box.topLeft());
        // The 16-unit frame is scaled into the box, pen width included. A 10 × 10 box scales by
        // 0.625, turning a 1.6 stroke into 1.0.
        painter.scale(box.width() / 16.0, box.height() / 16.0);
        QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(stroked);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(filled);
    } else {
        const double scale = deviceScale(painter);
        // The picture is rendered at the box's larger side in device pixels, at least one. A 9.6
        // box at scale 2 renders 20 pixels, then is drawn smoothly into the box.
        const int pixels = std::max(1, static_cast<int>(std::ceil(std::max(box.width(), box.height()) * scale)));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, tintedPicture(resourceOf(entry->picture), pixels, color));
    }
    painter.restore();
}

QPixmap pixmap(
    std::string_view name, double pointSize, const QColor& color, QFont::Weight weight, qreal devicePixelRatio)
{
    const double size = side(pointSize);
    // The pixmap is `side` logical units square. For point size 10 that is 12, which at ratio 1.5
    // gives 18 pixels.
    const int pixels = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QPixmap result(pixels, pixels);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(painter, name, QRectF(0, 0, size, size), color, weight);
    return result;
}

} // namespace quarn::Symbols
