#pragma once

// The keyboard in a window as the user has it: the window made the active
// one, keys handed over by the window system (to the window, which passes
// them to the widget with the focus), and whether Tab changes what the
// window shows.
//
// Header-only, so that only test programs that link Qt Widgets compile it.

#include "support/QtApp.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace quarn::test {

// Makes `window` the active window; whether it became it (at most hangBound).
inline bool activate(QWidget& window)
{
    window.activateWindow();
    return processEventsUntil([&] { return window.isActiveWindow(); });
}

// A key pressed and let go in `window`, as the window system hands it over.
inline void keyInWindow(
    QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QWindow* handle = window.windowHandle();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(handle, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(handle, &release);
    QApplication::processEvents();
}

// Whether one press of Tab in the active `window` changes what it shows.
inline bool tabChangesPixels(QWidget& window)
{
    QApplication::processEvents();
    const QImage before = window.grab().toImage();
    keyInWindow(window, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    return window.grab().toImage() != before;
}

} // namespace quarn::test
