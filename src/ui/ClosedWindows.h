#pragma once

// When the last of the program's windows closes, the program goes back to
// waiting for links, often for days, and gives back what costs memory and
// is cheap to make again: the picture every closed window keeps of itself
// for the screen (as large as the window: megabytes for the settings
// window), the shadows worked out and Qt's pixmap cache (each may grow to
// megabytes), the icon files decoded for app tiles (a megabyte for a large
// one), the fonts Qt drew with (their files, faces and glyph
// pictures), and the heap's freed memory (`giveBack`). It keeps what costs
// little and what makes a window shown again come up as fast as it did
// before: each window's window-system window (made again, it would cost a
// window shown again most of its time), the app icons and symbols drawn (a
// few small pictures, drawn again on every reopen), and the fonts of what
// the closed windows show now, loaded again without their glyphs (loaded
// when the settings window shows again, they would cost it about 5 ms). A
// window whose picture's memory went finds it again in one go as it shows,
// aside while the window system maps it, and draws into it after.
// Windows kept ready to come up at once (keepReady: the picker's panel)
// keep their pictures too, and draw once more off the screen afterwards,
// so that what they show is made again, and only that. This waits for
// `grace` after the last window closed, so that closing one window to open
// another costs nothing.
// The tray's icon is not a window the user opens and closes: it is always
// there and never counts.

#include "platform/Scheduler.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <functional>

class QWidget;

namespace quarn {

class ClosedWindows : public QObject {
    Q_OBJECT

public:
    static constexpr Scheduler::Duration grace = std::chrono::seconds(3);

    // Finds the memory of a range given back again, aside, and gives what
    // waits until it has.
    using Recall = std::function<std::function<void()>(void*, std::size_t)>;

    // Follows every window of the application from now on.
    // `forget` gives back the memory of a range the program overwrites
    // before reading it again; without it, closed windows' pictures are
    // made again instead. `recall` finds the memory of such a range again,
    // begun as a window whose picture was given back shows again, while the
    // window system puts it on the screen, and waited for before it draws.
    ClosedWindows(Scheduler& scheduler, std::function<void()> giveBack,
        std::function<void(void*, std::size_t)> forget = nullptr, Recall recall = nullptr, QObject* parent = nullptr);
    ~ClosedWindows() override;

    // Marks a window that should come up at once whenever it shows: hidden,
    // it draws off the screen after each release.
    static void keepReady(QWidget* window);
    static bool isKeptReady(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isUsersWindow(const QWidget* widget);
    // Whether a window the user opens and closes shows now.
    static bool anyShown();
    void release();
    // As a window whose picture's memory went shows again.
    void recall(QWidget* window);
    // Before any window draws, and before the one recalling hides.
    void waitForRecall();

    Scheduler& m_scheduler;
    std::function<void()> m_giveBack;
    std::function<void(void*, std::size_t)> m_forget;
    Recall m_recall;
    std::function<void()> m_waitForRecall; // while a picture's memory is being found
    Scheduler::Handle m_pending;
};

} // namespace quarn
