#include "ui/picker/PickerFrame.h"

#include "app/SourceApp.h"
#include "platform/DesktopSession.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace quarn {

PickerScreens PickerScreens::current()
{
    PickerScreens layout;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary)
            layout.main = layout.screens.size();
        layout.screens.push_back({screen->geometry(), screen->availableGeometry()});
    }
    layout.pointer = QCursor::pos();
    return layout;
}

PickerScreens PickerScreens::currentFor(const Platform& platform, const std::optional<std::string>& source)
{
    PickerScreens layout = current();
    const DesktopSession& session = desktopSession(platform);
    layout.pointerKnown = session.knowsPointerNow();
    // The X server's pointer may be over the active window long after the
    // real one left it for a Wayland window. A link sent from there was most
    // likely clicked there; one from anywhere else (a Wayland app, a
    // command) leaves nothing to tell where the pointer is.
    if (layout.pointerKnown && session.placement() == DesktopSession::Placement::programOverX11Apps)
        layout.pointerKnown = source && isFrontmost(platform, *source);
    return layout;
}

namespace PickerFrame {

QRect area(const PickerScreens& layout)
{
    for (const PickerScreens::Screen& screen : layout.screens) {
        if (layout.pointerKnown && screen.frame.contains(layout.pointer))
            return screen.available;
    }
    if (layout.main && *layout.main < layout.screens.size())
        return layout.screens[*layout.main].available;
    return noScreenArea;
}

QPoint topLeft(QSize size, const PickerScreens& screens, PickerPlacement placement)
{
    const QRect visible = area(screens);
    // Edges as coordinates: right and bottom are where the area ends.
    const int left = visible.x();
    const int top = visible.y();
    const int right = visible.x() + visible.width();
    const int bottom = visible.y() + visible.height();
    const int w = size.width();
    const int h = size.height();
    if (placement == PickerPlacement::center || !screens.pointerKnown)
        return {left + (visible.width() - w) / 2, top + (visible.height() - h) / 2};

    const QPoint p = screens.pointer;
    // The last clamp wins: the right edge over the left, the top over the bottom.
    const int x = std::min(std::max(p.x() + margin, left + margin), right - w - margin);
    const int y = std::max(std::min(p.y() + belowPointer, bottom - h - margin), top + margin);
    return {x, y};
}

QRect frame(QSize content, const PickerScreens& screens, PickerPlacement placement)
{
    const int room = std::max(area(screens).height() - 2 * margin, 0);
    const QSize size(content.width(), std::min(content.height(), room));
    return QRect(topLeft(size, screens, placement), size);
}

} // namespace PickerFrame

} // namespace quarn
