#pragma once

// The program's own glyph, the "MenuBarQuarn" image of the menu bar and of
// the icon choices: a ring whose tail leaves as an arrow, a link sent on its
// way. Drawn here, in one colour, like the theme's symbols.

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace quarn::QuarnGlyph {

// Paints the glyph in `color`, filling `box`; heavier weights draw thicker strokes.
void paint(QPainter& painter, const QRectF& box, const QColor& color, QFont::Weight weight = QFont::Normal);

} // namespace quarn::QuarnGlyph
