#include "ui/menubar/MenuWindowFrame.h"

#include <algorithm>

namespace quarn::MenuWindowFrame {

namespace {

std::optional<std::size_t> screenHolding(const QRect& anchor, const ScreenLayout& screens)
{
    for (std::size_t index = 0; index < screens.screens.size(); ++index) {
        if (screens.screens[index].frame.contains(anchor.center()))
            return index;
    }
    if (const auto overlapping = screens.screenOf(anchor))
        return overlapping;
    if (screens.main && *screens.main < screens.screens.size())
        return screens.main;
    return std::nullopt;
}

// Keeps [start, start + length) inside [low, high); a window longer than the
// room starts at `low`.
int keptInside(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

QRect usable(const ScreenArea& screen)
{
    return screen.available.isEmpty() ? screen.frame : screen.available;
}

QRect mainArea(const ScreenLayout& screens)
{
    if (screens.main && *screens.main < screens.screens.size())
        return usable(screens.screens[*screens.main]);
    return screens.screens.empty() ? QRect() : usable(screens.screens.front());
}

} // namespace

Placement place(QSize size, const QRect& icon, const ScreenLayout& screens)
{
    if (icon.isEmpty() && !screens.pointerKnown) {
        const QRect area = mainArea(screens);
        return {
            {keptInside(area.left() + (area.width() - size.width()) / 2, size.width(), area.left(), area.right() + 1),
                keptInside(
                    area.top() + (area.height() - size.height()) / 2, size.height(), area.top(), area.bottom() + 1)},
            Anchor::centre};
    }
    const Anchor by = icon.isEmpty() ? Anchor::pointer : Anchor::icon;
    const QRect anchor = icon.isEmpty() ? QRect(screens.pointer, QSize(1, 1)) : icon;
    const int x = anchor.left() + anchor.width() / 2 - size.width() / 2;
    const auto index = screenHolding(anchor, screens);
    if (!index)
        return {{x, anchor.bottom() + 1 + gap}, by};
    const ScreenArea& screen = screens.screens[*index];
    const QRect area = usable(screen);
    const bool below = anchor.center().y() < screen.frame.center().y();
    const int y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    return {{keptInside(x, size.width(), area.left(), area.left() + area.width()),
                keptInside(y, size.height(), area.top(), area.top() + area.height())},
        by};
}

QPoint topLeft(QSize size, const QRect& icon, const ScreenLayout& screens)
{
    return place(size, icon, screens).topLeft;
}

} // namespace quarn::MenuWindowFrame
