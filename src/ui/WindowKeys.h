#pragma once

// The keys every window of the program answers alike, whichever control
// has the keyboard: Ctrl+W closes the window, as its close button does (the
// settings window and the onboarding hide, the move offer answers Not Now,
// the picker and the tray window go as Escape takes them), and Ctrl+Q quits
// the program, as the tray window's Quit does.

#include <QObject>

#include <functional>

namespace quarn {

class WindowKeys : public QObject {
    Q_OBJECT

public:
    // Watches every window of the application while it lives.
    explicit WindowKeys(std::function<void()> quit, QObject* parent = nullptr);
    ~WindowKeys() override;
    WindowKeys(const WindowKeys&) = delete;
    WindowKeys& operator=(const WindowKeys&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_quit;
};

} // namespace quarn
