#pragma once

// An X server of the test's own (Xvfb on the first free display), for the
// pieces that read the window system. A test sets $DISPLAY to `name()` for
// as long as it needs it; the server ends with this object, or with the test
// program should that die first.

#include <QProcess>
#include <QString>

#include <string>

namespace quarn::test {

class VirtualDisplay {
public:
    // `screen` is the screen's width, height and depth, as Xvfb takes it.
    explicit VirtualDisplay(const std::string& screen = "320x240x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Why there is no server, empty when there is one.
    const std::string& problem() const { return m_problem; }
    // The display's name, as $DISPLAY takes it (":1").
    const std::string& name() const { return m_name; }

private:
    QProcess m_server;
    std::string m_name;
    std::string m_problem;
};

} // namespace quarn::test
