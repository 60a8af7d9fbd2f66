#include "ui/settings/PointerScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quarn {

ScreenLayout ScreenLayout::current()
{
    ScreenLayout layout;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : screens) {
        if (screen == primary)
            layout.main = layout.screens.size();
        layout.screens.push_back({screen->geometry(), screen->availableGeometry()});
    }
    layout.pointer = QCursor::pos();
    return layout;
}

ScreenArea::PanelEdge ScreenArea::panelEdge() const
{
    const int above = available.top() - frame.top();
    const int below = frame.bottom() - available.bottom();
    return below > above ? PanelEdge::bottom : PanelEdge::top;
}

ScreenArea::PanelEdge ScreenLayout::mainPanelEdge() const
{
    return main && *main < screens.size() ? screens[*main].panelEdge() : ScreenArea::PanelEdge::top;
}

std::optional<std::size_t> ScreenLayout::underPointer() const
{
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (screens[index].frame.contains(pointer))
            return index;
    }
    if (main && *main < screens.size())
        return main;
    return std::nullopt;
}

std::optional<std::size_t> ScreenLayout::screenOf(const QRect& frame) const
{
    std::optional<std::size_t> best;
    long long bestArea = 0;
    for (std::size_t index = 0; index < screens.size(); ++index) {
        const QRect overlap = screens[index].frame.intersected(frame);
        const long long area = overlap.isEmpty() ? 0 : static_cast<long long>(overlap.width()) * overlap.height();
        if (area > bestArea) {
            best = index;
            bestArea = area;
        }
    }
    return best;
}

std::optional<QRect> ScreenLayout::frameOnPointerScreen(const QRect& frame) const
{
    const auto target = underPointer();
    if (!target || screenOf(frame) == target)
        return std::nullopt;
    const QRect visible = screens[*target].available;
    const int width = std::min(frame.width(), visible.width());
    const int height = std::min(frame.height(), visible.height());
    const int left = visible.left() + (visible.width() - width) / 2;
    const int top = visible.top() + (visible.height() - height) / 2;
    return QRect(left, top, width, height);
}

void moveToPointerScreen(QWidget& window, const ScreenLayout& screens)
{
    if (const auto frame = screens.frameOnPointerScreen(window.geometry()))
        window.setGeometry(*frame);
}

} // namespace quarn
