#pragma once

// SIGTERM and SIGINT as a request to quit: the signal handler only writes a
// byte to a pipe, and the main loop, reading it, runs the ordinary quit, so
// everything done at quit (writing pending counts) happens as when the user
// quits. One per program.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace quarn {

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // `quit` runs on the main loop for each signal that arrives.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    // Puts the default handling back.
    ~QuitSignals() override;

private:
    std::function<void()> m_quit;
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace quarn
