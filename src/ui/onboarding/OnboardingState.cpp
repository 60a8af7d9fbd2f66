#include "ui/onboarding/OnboardingState.h"

namespace quarn {

OnboardingState::OnboardingState(QObject* parent)
    : QObject(parent)
{
}

void OnboardingState::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    emit stepChanged();
    emit changed();
}

bool OnboardingState::isPicked(const std::string& id) const
{
    const auto found = m_picked.find(id);
    return found != m_picked.end() && found->second;
}

void OnboardingState::setPicked(const std::string& id, bool picked)
{
    const auto found = m_picked.find(id);
    if (found != m_picked.end() && found->second == picked)
        return;
    m_picked[id] = picked;
    emit changed();
}

void OnboardingState::setAskedDefault(bool asked)
{
    assign(m_askedDefault, asked);
}

void OnboardingState::setAskingDefault(bool asking)
{
    assign(m_askingDefault, asking);
}

void OnboardingState::setListAtEnd(bool atEnd)
{
    assign(m_listAtEnd, atEnd);
}

void OnboardingState::setLightsMidY(double y)
{
    assign(m_lightsMidY, y);
}

void OnboardingState::setDemoOpen(bool open)
{
    assign(m_demoOpen, open);
}

void OnboardingState::setOpenAtLogin(bool on)
{
    assign(m_openAtLogin, on);
}

} // namespace quarn
