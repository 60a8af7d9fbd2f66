#pragma once

// Widgets under test: one QApplication for the test program (offscreen
// under ctest), pointer and key events sent straight to a widget, and
// screenshots saved as PNG files for people to look at.
//
// Header-only, so that only test programs that link Qt Widgets compile it.

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace quarn::test {

// Made on first use and kept until the program ends.
inline QApplication& widgetApplication()
{
    static QApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quarn-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { widgetApplication(); }
};

inline QPoint centreOf(const QWidget* widget)
{
    return widget->rect().center();
}

inline QPointF globalOf(const QWidget* widget, QPoint position)
{
    return QPointF(widget->mapToGlobal(position));
}

// The pointer arrives over `position` of the widget.
inline void hover(QWidget* widget, QPoint position)
{
    QEnterEvent enter{QPointF(position), QPointF(position), globalOf(widget, position)};
    QApplication::sendEvent(widget, &enter);
    QMouseEvent move(
        QEvent::MouseMove, QPointF(position), globalOf(widget, position), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

inline void hover(QWidget* widget)
{
    hover(widget, centreOf(widget));
}

// The pointer moves within the widget, no button held.
inline void moveTo(QWidget* widget, QPoint position)
{
    QMouseEvent move(
        QEvent::MouseMove, QPointF(position), globalOf(widget, position), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

inline void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(
        QEvent::MouseButtonPress, QPointF(position), globalOf(widget, position), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void release(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(position), globalOf(widget, position), button, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void click(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    press(widget, position, button);
    release(widget, position, button);
}

inline void click(QWidget* widget)
{
    click(widget, centreOf(widget));
}

// A key pressed and released with the widget as the receiver.
inline void key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent pressEvent(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &pressEvent);
    QKeyEvent releaseEvent(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &releaseEvent);
}

// What the user does in a window, sent to the window itself as the window
// system hands it over, not to a widget in it: a key pressed, the pointer
// moving to `position`, a click there.
inline void keyIn(QWindow* window, int key = Qt::Key_A, const QString& text = QStringLiteral("a"))
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(window, &press);
}

inline void moveIn(QWindow* window, QPointF position)
{
    QMouseEvent move(
        QEvent::MouseMove, position, window->mapToGlobal(position), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
}

inline void clickIn(QWindow* window, QPointF position)
{
    const QPointF global = window->mapToGlobal(position);
    QMouseEvent press(QEvent::MouseButtonPress, position, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, position, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &release);
}

// Where screenshots go: "screenshots" in the build folder.
inline QString screenshotFolder()
{
    const QString folder = QStringLiteral(QUARN_TEST_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// Saves what the widget shows as `name`.png in the screenshot folder and
// gives the file's path, or the empty text when it could not be written.
inline QString saveScreenshot(QWidget* widget, const QString& name)
{
    const QString path = screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    return widget->grab().save(path) ? path : QString();
}

} // namespace quarn::test
