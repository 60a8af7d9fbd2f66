#include "ui/pages/PickerPreviewState.h"

#include <QPointer>

#include <algorithm>

namespace quarn {

namespace {

using Duration = Scheduler::Duration;

} // namespace

PickerPreviewState::PickerPreviewState(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

void PickerPreviewState::setInputs(PickerPageTexts::PreviewInputs inputs)
{
    const bool triggerChanged = m_hasInputs && !(inputs.trigger == m_inputs.trigger);
    m_inputs = std::move(inputs);
    m_hasInputs = true;
    if (triggerChanged)
        reset();
}

void PickerPreviewState::setLinkPoint(std::optional<QPointF> point)
{
    if (point)
        m_linkAt = *point;
}

std::optional<PickerPreviewState::Key> PickerPreviewState::triggerKey(PickerTrigger trigger)
{
    switch (trigger.value) {
    case PickerTrigger::option:
        // The key this platform holds in place of Option.
        return Key{QStringLiteral("⎇"), QStringLiteral("alt")};
    case PickerTrigger::shift:
        return Key{QStringLiteral("⇧"), QStringLiteral("shift")};
    case PickerTrigger::always:
    case PickerTrigger::unmatched:
    case PickerTrigger::never:
        break;
    }
    return std::nullopt;
}

bool PickerPreviewState::linkHot() const
{
    return m_demo.kind == Demo::Kind::holding || m_demo.kind == Demo::Kind::open;
}

bool PickerPreviewState::pulse() const
{
    return m_demo.kind == Demo::Kind::idle && m_teach == Teach::none && !(m_inputs.trigger == PickerTrigger::never);
}

bool PickerPreviewState::keyCapShown() const
{
    return triggerKey().has_value() && m_teach == Teach::none && linkHot();
}

bool PickerPreviewState::showMeEnabled() const
{
    return !(m_inputs.trigger == PickerTrigger::never) && !running();
}

QString PickerPreviewState::hint() const
{
    return m_inputs.trigger == PickerTrigger::never ? QStringLiteral("The picker is off. Turn it on above.")
                                                    : QStringLiteral("Here, press and hold the link.");
}

std::vector<PickerEntry> PickerPreviewState::rows() const
{
    const auto count = std::min(mockRows, m_inputs.entries.size());
    return {m_inputs.entries.begin(), m_inputs.entries.begin() + static_cast<std::ptrdiff_t>(count)};
}

int PickerPreviewState::highlightedRow() const
{
    return m_demo.kind == Demo::Kind::open ? m_demo.row : 0;
}

std::optional<QString> PickerPreviewState::toast() const
{
    if (m_demo.kind != Demo::Kind::picked)
        return std::nullopt;
    return QStringLiteral("Opened in ") + QString::fromStdString(m_demo.name);
}

QPointF PickerPreviewState::pickerOrigin(double width, double height, double bottom) const
{
    QPointF origin;
    if (m_inputs.placement == PickerPlacement::center)
        origin = {(width - pickerWidth) / 2.0, 40.0};
    else // 20 left of and 14 below the link, its right edge kept 12 inside.
        origin = {std::min(m_linkAt.x() - 20.0, width - pickerWidth - 12.0), m_linkAt.y() + 14.0};
    // Every row and the footer in sight and within reach, as the real picker
    // keeps to its screen: the top wins when even that is too little.
    origin.setY(std::max(std::min(origin.y(), bottom - height), pickerMargin));
    return origin;
}

void PickerPreviewState::linkPressing(bool pressing)
{
    if (m_inputs.trigger == PickerTrigger::never || m_demo.kind == Demo::Kind::open || running())
        return;
    setDemo(pressing ? Demo::holding() : Demo::idle());
}

void PickerPreviewState::linkOpened()
{
    // Also during a run, which overrides it the next time it sets the mock.
    if (m_inputs.trigger == PickerTrigger::never)
        return;
    setDemo(Demo::open(0));
}

void PickerPreviewState::backgroundTapped()
{
    if (running())
        return;
    if (m_demo.kind == Demo::Kind::open || m_demo.kind == Demo::Kind::holding)
        setDemo(Demo::idle());
}

void PickerPreviewState::hoverRow(int row)
{
    if (m_demo.kind == Demo::Kind::open)
        setDemo(Demo::open(row));
}

void PickerPreviewState::pick(const std::string& name)
{
    setDemo(Demo::picked(name));
    // Not the run's: nothing cancels it, and it ends whatever toast it finds.
    const QPointer<PickerPreviewState> weak(this);
    m_scheduler.after(toastTime, [weak] {
        if (weak && weak->m_demo.kind == Demo::Kind::picked)
            weak->setDemo(Demo::idle());
    });
}

void PickerPreviewState::showMe()
{
    reset();
    // The handle stands for the run from its first step on.
    m_task = Scheduler::Handle();
    step(1);
}

void PickerPreviewState::reset()
{
    if (m_task)
        m_task->cancel();
    m_task.reset();
    setTeach(Teach::none, std::nullopt);
    setDemo(Demo::idle());
}

void PickerPreviewState::setTeach(Teach teach, std::optional<Animation> animation)
{
    if (teach == m_teach)
        return;
    m_teach = teach;
    if (onChange)
        onChange({Change::What::teach, animation});
}

void PickerPreviewState::setDemo(Demo demo)
{
    if (demo == m_demo)
        return;
    m_demo = std::move(demo);
    if (onChange)
        onChange({Change::What::demo, demoSpring()});
}

void PickerPreviewState::pauseThen(Duration pause, int next)
{
    const QPointer<PickerPreviewState> weak(this);
    m_task = m_scheduler.after(pause, [weak, next] {
        if (weak)
            weak->step(next);
    });
}

// The run: each step changes what the preview shows, then pauses. A key
// trigger plays 8.7 s, "always" 7.7 s.
void PickerPreviewState::step(int number)
{
    switch (number) {
    case 1:
        if (!triggerKey()) {
            step(2);
            return;
        }
        setTeach(Teach::key, Animation::spring(0.4, 0.78));
        pauseThen(Duration(1000), 2);
        return;
    case 2:
        setTeach(Teach::click, Animation::spring(0.4, 0.8));
        pauseThen(Duration(1100), 3);
        return;
    case 3:
        setTeach(Teach::move, Animation::easeInOut(0.8));
        pauseThen(Duration(900), 4);
        return;
    case 4:
        setTeach(Teach::press, Animation::easeOut(0.14));
        pauseThen(Duration(500), 5);
        return;
    case 5:
        setDemo(Demo::open(0));
        setTeach(Teach::none, Animation::easeOut(0.3));
        pauseThen(Duration(1600), 6);
        return;
    case 6:
        if (m_inputs.entries.size() >= 2)
            setDemo(Demo::open(1));
        pauseThen(Duration(1400), 7);
        return;
    case 7: {
        const auto& entries = m_inputs.entries;
        const std::string name = entries.size() >= 2 ? entries[1].name
            : entries.size() == 1                    ? entries[0].name
                                                     : std::string("the browser");
        setDemo(Demo::picked(name));
        pauseThen(Duration(2200), 8);
        return;
    }
    default:
        // Over before the mock comes to rest, so that whatever redraws for
        // that finds "Show me" usable again; and said even when the mock
        // already rests.
        m_task.reset();
        setDemo(Demo::idle());
        if (onChange)
            onChange({Change::What::run, std::nullopt});
        return;
    }
}

} // namespace quarn
