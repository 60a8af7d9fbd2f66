#pragma once

// The small pictograms the views name ("checkmark", "xmark", "shuffle", ...):
// one table from each name to a picture the program carries inside itself
// (an SVG compiled in as a Qt resource, tinted when drawn) or to a shape
// drawn here. None comes from the desktop's icon theme, so the views look
// the same whatever theme the desktop has, or none.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <span>
#include <string_view>

class QPainter;

namespace quarn::Symbols {

struct Entry {
    std::string_view name;
    // Name of the program's own picture (":/symbols/<picture>.svg"); empty
    // when the symbol is drawn here.
    std::string_view picture;
};

std::span<const Entry> table();
bool isKnown(std::string_view name);
// The picture file of a name, or the empty text when it is drawn here or
// unknown.
QString pictureFile(std::string_view name);

// A file of the installed icon theme by its path below the theme's folder
// ("48x48/mimetypes/text-x-generic.png"); the empty text when it is not
// installed. For the few full-colour icons the views show as they are.
QString themeFile(const QString& relative);

// Side of the square a symbol fills when set in a font of `pointSize`.
double side(double pointSize);

// Paints the symbol in `color`, filling `box`; heavier weights draw thicker
// strokes where the shape is drawn here. An unknown name paints nothing.
void paint(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
    QFont::Weight weight = QFont::Normal);

// The symbol alone, `side(pointSize)` square, for icons of menus and the tray.
QPixmap pixmap(std::string_view name, double pointSize, const QColor& color, QFont::Weight weight = QFont::Normal,
    qreal devicePixelRatio = 1.0);

} // namespace quarn::Symbols
