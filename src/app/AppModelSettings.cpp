#include "app/AppModel.h"

#include "app/Preferences.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/LoginItem.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace quarn {

namespace {

// counts.json is written this long after the last counted link, so a burst
// of links gives one write.
constexpr Scheduler::Duration countsSaveDelay = std::chrono::seconds(2);

const std::string pausedUntilResumedKey(PauseKeys::untilResumed);
// Seconds since 1970; a timed pause writes a floating-point number, every
// other write the integer 0.
const std::string pausedUntilKey(PauseKeys::until);

// The settings pane for the default browser and the Dock.
constexpr const char* desktopSettingsAddress = "x-apple.systempreferences:com.apple.Desktop-Settings.extension";

} // namespace

void AppModel::pause(std::optional<Seconds> interval)
{
    UserDefaults* defaults = m_platform.defaults;
    defaults->set(pausedUntilResumedKey, !interval);
    if (interval)
        defaults->set(pausedUntilKey, secondsSince1970(m_platform.clock->now()) + interval->count());
    else
        defaults->set(pausedUntilKey, 0);
    // The pause lives in the defaults, not in a published field: one change
    // of the whole model makes every view read it again.
    emit changed();
}

void AppModel::resume()
{
    UserDefaults* defaults = m_platform.defaults;
    defaults->set(pausedUntilResumedKey, false);
    defaults->set(pausedUntilKey, 0);
    emit changed();
}

bool AppModel::isPaused(Date at) const
{
    const UserDefaults* defaults = m_platform.defaults;
    if (defaults->flag(pausedUntilResumedKey))
        return true;
    // A timed pause that has run out is left in place; it simply no longer holds.
    return secondsSince1970(at) < defaults->floating(pausedUntilKey);
}

void AppModel::saveCounts()
{
    // The counts name the user's rules and when links came: owner only.
    FileIO::writePrivately(countsURL(), m_counts.encode());
}

void AppModel::scheduleCountsSave()
{
    // Each counted link puts the save off until 2 s after it. A save already
    // waiting is kept, and waits out the rest when it comes: one timer for a
    // burst, not one for each of its links.
    m_countsDue = m_platform.clock->monotonicNow() + countsSaveDelay;
    if (m_countsSave && m_countsSave->isActive())
        return;
    armCountsSave(countsSaveDelay);
}

void AppModel::armCountsSave(Scheduler::Duration delay)
{
    const QPointer<AppModel> weak(this);
    m_countsSave = m_platform.scheduler->after(delay, [weak] {
        if (!weak)
            return;
        const auto left
            = std::chrono::ceil<Scheduler::Duration>(weak->m_countsDue - weak->m_platform.clock->monotonicNow());
        if (left > Scheduler::Duration(0)) {
            weak->armCountsSave(std::min(left, countsSaveDelay));
            return;
        }
        weak->saveCounts();
    });
}

void AppModel::flushCounts()
{
    // A save scheduled in this run, pending or done, means there are counts
    // of this run to keep; without one counts.json is left as it was read.
    if (!m_countsSave)
        return;
    m_countsSave->cancel();
    saveCounts();
}

void AppModel::clearHistory()
{
    journal().clear();
    if (m_countsSave)
        m_countsSave->cancel();
    setCounts(LinkCounts{});
    saveCounts();
}

void AppModel::makeDefault(std::function<void()> answered)
{
    const QPointer<AppModel> weak(this);
    m_launcher->setAsDefaultBrowser([weak, answered = std::move(answered)] {
        if (weak)
            weak->checkDefault();
        if (answered)
            answered();
    });
}

void AppModel::setOpensAtLogin(bool on)
{
    LoginItem* item = m_platform.loginItem;
    if (!item) {
        publish(m_opensAtLogin, false, &AppModel::opensAtLoginChanged);
        return;
    }
    if (const auto error = item->setEnabled(on))
        m_log.error("Open at login: %{public}s", {*error});
    // What the system reports, whatever was asked: a request that waits for
    // the user's approval leaves it off.
    publish(m_opensAtLogin, item->isEnabled(), &AppModel::opensAtLoginChanged);
}

void AppModel::revealRulesFile()
{
    m_platform.workspace->revealFile(m_store.url().string());
}

void AppModel::revealJournal()
{
    m_platform.workspace->revealFile(journal().url().string());
}

void AppModel::openDesktopSettings()
{
    m_platform.workspace->openSystemSettings(desktopSettingsAddress);
}

} // namespace quarn
