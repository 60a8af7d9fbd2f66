#pragma once

// Where the tray window opens: under the tray icon when the icon is in the
// upper half of its screen, above it otherwise, centred on it and kept
// inside the screen's usable area. The icon is its place as the tray tells
// it, or the point a StatusNotifier host gives with a click. A tray that
// tells neither gives an empty rectangle: the window then opens the same
// way at the pointer, which is on the icon at the click, where the pointer's
// place is known, and else in the middle of the usable area of the main
// screen, as the picker does. All in Qt's screen coordinates.

#include "ui/settings/PointerScreen.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quarn::MenuWindowFrame {

// Between the icon (or the pointer) and the window.
inline constexpr int gap = 4;

// What the window was placed by.
enum class Anchor { icon, pointer, centre };

struct Placement {
    QPoint topLeft;
    Anchor anchor = Anchor::icon;

    bool operator==(const Placement&) const = default;
};

Placement place(QSize size, const QRect& icon, const ScreenLayout& screens);
QPoint topLeft(QSize size, const QRect& icon, const ScreenLayout& screens);

} // namespace quarn::MenuWindowFrame
