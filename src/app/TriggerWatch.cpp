#include "app/TriggerWatch.h"

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/DesktopSession.h"
#include "platform/UserDefaults.h"

#include <string>

namespace quarn {

TriggerWatch::TriggerWatch(AppModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
    m_model.platform().defaults->observe(std::string(PickerTrigger::key), this, [this] { check(); });
    check();
}

void TriggerWatch::check()
{
    const Platform& platform = m_model.platform();
    const DesktopSession& session = desktopSession(platform);
    const PickerTrigger trigger = PickerTrigger::read(*platform.defaults);
    // Without windows there is no picker, and nobody to tell.
    const bool unseen = trigger.isHeldKey() && session.heldKeys() == DesktopSession::HeldKeys::never
        && session.windows() != DesktopSession::Windows::none;
    const std::string raw(trigger.rawValue());
    m_model.clearProblems(ProblemSelector::matching([&](const Problem& problem) {
        return problem.kind == Problem::Kind::triggerUnseen && (!unseen || problem.value != raw);
    }));
    if (unseen)
        m_model.addProblem(Problem::triggerUnseen(raw), false);
}

} // namespace quarn
