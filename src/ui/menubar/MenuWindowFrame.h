#pragma once

// Where the tray window opens: under the tray icon when the icon is in the
// upper half of its screen, above it otherwise, centred on it and kept
// inside the screen's usable area. A tray that does not tell where its
// icon is gives an empty rectangle; the window then opens the same way at
// the pointer, which is on the icon at the click. All in Qt's screen
// coordinates.

#include "ui/settings/PointerScreen.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quarn::MenuWindowFrame {

// Between the icon (or the pointer) and the window.
inline constexpr int gap = 4;

QPoint topLeft(QSize size, const QRect& icon, const ScreenLayout& screens);

} // namespace quarn::MenuWindowFrame
