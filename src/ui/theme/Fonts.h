#pragma once

// The font of every view: Inter where it is installed, else the desktop's
// sans serif. Sizes are in the views' points, which are device-independent
// pixels, whatever the screen's dots per inch.

#include <QFont>
#include <QString>

namespace quarn::Fonts {

// "Inter" when installed, else the default sans serif family.
QString family();

QFont system(double size, QFont::Weight weight = QFont::Normal);

// The advance of `text` in `font`, as QFontMetricsF gives it. The texts
// measured lately are kept with their fonts, so that a view laid out and
// drawn again does not shape its texts again. On the GUI thread only.
double advance(const QFont& font, const QString& text);
// `text` elided at its right to fit `width`, as QFontMetricsF gives it; a
// text that fits is not shaped again.
QString elided(const QFont& font, const QString& text, double width);

} // namespace quarn::Fonts
