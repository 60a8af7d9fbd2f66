#pragma once

// The press and hold on the mock chat window's link, apart from its widget:
// a press tells `onPress` true; held 0.35 s without moving more than 10 pt
// it tells `onOpen` once and ends; released earlier, or moved further, it
// ends without opening. The end of a press tells `onPress` false. The wait
// runs on the Scheduler.

#include "platform/Scheduler.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

namespace quarn {

class LinkPress : public QObject {
    Q_OBJECT

public:
    static constexpr Scheduler::Duration minimumDuration{350};
    static constexpr double maximumDistance = 10.0;

    explicit LinkPress(Scheduler& scheduler, QObject* parent = nullptr);

    std::function<void(bool)> onPress;
    std::function<void()> onOpen;

    bool isPressing() const { return m_start.has_value(); }

    // The button went down on the link at `at`.
    void press(QPointF at);
    // The pointer moved to `at` with the button held.
    void move(QPointF at);
    // The button came up.
    void release();

private:
    void end();

    Scheduler& m_scheduler;
    std::optional<QPointF> m_start;
    Scheduler::Handle m_wait;
};

} // namespace quarn
