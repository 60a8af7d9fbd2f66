#include "ui/ClosedWindows.h"

#include "ui/theme/AppIcons.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"

#include <QApplication>
#include <QFont>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace quarn {

namespace {

// A closed window has let go of its window-system window but keeps its
// backing store, a picture of it as large as the window. QWidget::destroy()
// frees both and leaves the widget to make them again when it shows; it is
// protected, so it is reached through a class of our own.
struct WindowRelease : QWidget {
    static void release(QWidget* window) { (window->*&WindowRelease::destroy)(true, true); }
};

} // namespace

ClosedWindows::ClosedWindows(Scheduler& scheduler, std::function<void()> giveBack, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_giveBack(std::move(giveBack))
{
    qApp->installEventFilter(this);
}

ClosedWindows::~ClosedWindows()
{
    m_pending.cancel();
    qApp->removeEventFilter(this);
}

bool ClosedWindows::isUsersWindow(const QWidget* widget)
{
    if (!widget->isWindow() || widget->inherits("QSystemTrayIconSys"))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

bool ClosedWindows::anyShown()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
        [](const QWidget* window) { return window->isVisible() && isUsersWindow(window); });
}

bool ClosedWindows::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Hide || type == QEvent::Show) && watched->isWidgetType()
        && isUsersWindow(static_cast<QWidget*>(watched))) {
        m_pending.cancel();
        // A window is still visible while it is told that it hides.
        if (type == QEvent::Hide) {
            const QPointer<ClosedWindows> self(this);
            m_pending = m_scheduler.after(grace, [self] {
                if (self)
                    self->release();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void ClosedWindows::release()
{
    if (anyShown())
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() && (window->testAttribute(Qt::WA_WState_Created) || window->backingStore())
            && !window->testAttribute(Qt::WA_DontShowOnScreen) && !window->inherits("QSystemTrayIconSys"))
            WindowRelease::release(window);
    }
    forgetShadows();
    AppIcons::forget();
    Symbols::forget();
    QPixmapCache::clear();
    // Qt keeps every font it drew with, with the file mapped, its face and
    // the pictures of its glyphs, and lets them go only past a few
    // megabytes; this is the larger part of what closed windows leave. The
    // next text drawn loads its font again, which the widgets' fonts notice
    // by themselves.
    QFont::cleanup();
    if (m_giveBack)
        m_giveBack();
}

} // namespace quarn
