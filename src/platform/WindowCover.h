#pragma once

// Whether a window of the program can be seen at all. A window that is shown
// may lie wholly under other windows, and what it draws there is lost:
// motion that only decorates can rest until the window comes out again.
// Windows are named by the window system's own ids (QWindow::winId()).
// Where the window system cannot tell, no window counts as covered.

#include <QObject>

namespace quarn {

class WindowCover : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts following `window`; a window followed already is followed
    // anew. It counts as uncovered until the window system says otherwise.
    virtual void follow(quintptr window) = 0;
    virtual bool isCovered(quintptr window) const = 0;

signals:
    // `window` went wholly under others, or came out from under them.
    void changed(quintptr window);
};

} // namespace quarn
