#pragma once

// When the last of the program's windows closes, the program goes back to
// waiting for links, often for days, and what its windows built for drawing
// is given back: every closed window lets go of its window-system window and
// the picture of it kept for the screen (both made again, as they were, when
// it next shows; the window itself keeps its state), the pictures kept for
// drawing are forgotten (shadows, icons, symbols, Qt's pixmap cache and
// the fonts it drew with, glyphs and files), and
// the heap's freed memory goes back to the system (`giveBack`). This waits
// for `grace` after the last window closed, so that closing one window to
// open another costs nothing. The tray's icon is not a window the user opens
// and closes: it is always there and never counts.

#include "platform/Scheduler.h"

#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

namespace quarn {

class ClosedWindows : public QObject {
    Q_OBJECT

public:
    static constexpr Scheduler::Duration grace = std::chrono::seconds(3);

    // Follows every window of the application from now on.
    ClosedWindows(Scheduler& scheduler, std::function<void()> giveBack, QObject* parent = nullptr);
    ~ClosedWindows() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isUsersWindow(const QWidget* widget);
    // Whether a window the user opens and closes shows now.
    static bool anyShown();
    void release();

    Scheduler& m_scheduler;
    std::function<void()> m_giveBack;
    Scheduler::Handle m_pending;
};

} // namespace quarn
