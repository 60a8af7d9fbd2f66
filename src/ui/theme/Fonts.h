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

} // namespace quarn::Fonts
