#include "ui/pages/LinkPress.h"

#include <QPointer>

#include <cmath>

namespace quarn {

LinkPress::LinkPress(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

void LinkPress::press(QPointF at)
{
    if (m_start)
        return;
    m_start = at;
    if (onPress)
        onPress(true);
    const QPointer<LinkPress> weak(this);
    m_wait = m_scheduler.after(minimumDuration, [weak] {
        if (!weak)
            return;
        weak->m_start.reset();
        if (weak->onOpen)
            weak->onOpen();
        if (weak && weak->onPress)
            weak->onPress(false);
    });
}

void LinkPress::move(QPointF at)
{
    if (m_start && std::hypot(at.x() - m_start->x(), at.y() - m_start->y()) > maximumDistance)
        end();
}

void LinkPress::release()
{
    if (m_start)
        end();
}

void LinkPress::end()
{
    m_wait.cancel();
    m_start.reset();
    if (onPress)
        onPress(false);
}

} // namespace quarn
