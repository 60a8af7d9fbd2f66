// The problem of a picker trigger the desktop keeps from working: there
// while the stored trigger waits for a key on a session that shows
// programs none, gone once it does not, and never anywhere else.

#include "app/TriggerWatch.h"
#include "app/AppModel.h"
#include "platform/DesktopSession.h"
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Traits = DesktopSession::Traits;
using Windows = DesktopSession::Windows;

class TriggerWatchTest : public ::testing::Test {
protected:
    std::unique_ptr<AppModel> startOn(const DesktopSession& session)
    {
        h.setDefaultBrowser(true);
        h.platform.session = &session;
        auto model = h.makeModel();
        model->start();
        return model;
    }
    std::vector<std::string> journalTexts(const AppModel& model) const
    {
        std::vector<std::string> texts;
        for (const auto& entry : model.journal().entries(Date{}))
            texts.push_back(entry.text);
        return texts;
    }

    test::ModelHarness h;
};

TEST_F(TriggerWatchTest, ShiftOnADesktopThatHidesHeldKeysIsAProblemUntilTheTriggerChanges)
{
    const DesktopSession gnome(Traits{DesktopSession::Kind::wayland, DesktopSession::Desktop::gnome, Windows::wayland});
    const auto model = startOn(gnome);
    TriggerWatch watch(*model);
    // Nothing stored: Shift.
    ASSERT_EQ(model->problems(), std::vector<Problem>{Problem::triggerUnseen("shift")});
    EXPECT_EQ(model->problems()[0].title(*model), "Shift-click can’t show the picker here");
    EXPECT_EQ(model->problems()[0].settingsPage(), SettingsPage::picker);
    EXPECT_TRUE(h.notifications.posted.empty()) << "a setting, not an event";

    h.defaults.set("pickerTrigger", "option");
    ASSERT_EQ(model->problems(), std::vector<Problem>{Problem::triggerUnseen("option")});
    EXPECT_EQ(model->problems()[0].title(*model), "Alt-click can’t show the picker here");
    h.defaults.set("pickerTrigger", "unmatched");
    EXPECT_TRUE(model->problems().empty());
    h.defaults.set("pickerTrigger", "never");
    EXPECT_TRUE(model->problems().empty());
    h.defaults.remove("pickerTrigger");
    EXPECT_EQ(model->problems(), std::vector<Problem>{Problem::triggerUnseen("shift")});

    const auto texts = journalTexts(*model);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Problem: triggerUnseen:shift"), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Problem: triggerUnseen:option"), 1);
}

TEST_F(TriggerWatchTest, NoProblemWhereShiftCanBeSeenOrNothingShows)
{
    for (const Windows windows : {Windows::x11, Windows::xwayland, Windows::none}) {
        const DesktopSession session(
            Traits{windows == Windows::x11 ? DesktopSession::Kind::x11 : DesktopSession::Kind::wayland,
                DesktopSession::Desktop::kde, windows});
        const auto model = startOn(session);
        TriggerWatch watch(*model);
        h.defaults.set("pickerTrigger", "option");
        EXPECT_TRUE(model->problems().empty()) << session.summary();
        h.defaults.remove("pickerTrigger");
    }
}

} // namespace
} // namespace quarn
