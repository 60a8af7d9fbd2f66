// The Picker page's wiring: it shows the stored settings (their defaults
// and unknown texts as the defaults) and each control writes its user
// default; one reading of the picker's entries feeds the preview and the
// order list; the list's switches, accessibility moves and drags write
// "pickerHidden" and "pickerOrder"; the columns follow the window's width
// class.

#include "ui/pages/PickerPage.h"

#include "platform/DesktopSession.h"
#include "platform/UserDefaults.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/BrowsersPageFixture.h"
#include "ui/PageMenus.h"
#include "ui/pages/MockPicker.h"
#include "ui/pages/PickerOrderList.h"
#include "ui/pages/PickerPreview.h"
#include "ui/pages/TwoColumns.h"
#include "ui/picker/PickerController.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace quarn {
namespace {

class PickerPageTest : public test::WidgetTest {
protected:
    PickerPage& show(WindowEnvironment* environment = nullptr)
    {
        model = &machine.start();
        page = std::make_unique<PickerPage>(ui.theme, *model, environment);
        page->resize(1100, 1000);
        page->show();
        QApplication::processEvents();
        return *page;
    }
    UserDefaults& defaults() { return machine.harness.defaults; }
    PickerOrderList& list() const { return *page->orderList(); }
    std::vector<std::string> rowKeys() const
    {
        std::vector<std::string> keys;
        for (PickerOrderRow* row : list().rows())
            keys.push_back(row->key());
        return keys;
    }
    std::vector<std::string> entryKeys() const
    {
        std::vector<std::string> keys;
        for (const PickerEntryItem& item : PickerController::allEntries(*model))
            keys.push_back(item.key);
        return keys;
    }
    static std::string joined(const std::vector<std::string>& keys)
    {
        std::string text;
        for (const std::string& key : keys)
            text += (text.empty() ? "" : "\n") + key;
        return text;
    }
    static void flip(QNSwitch* control)
    {
        control->resize(control->sizeHint());
        test::click(control, control->capsuleRect().center().toPoint());
    }
    // The pointer moves with the button held.
    static void drag(QWidget* widget, QPoint position)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(position), test::globalOf(widget, position), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    static void act(PickerOrderRow* row, const QString& action)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->actionInterface(), nullptr);
        face->actionInterface()->doAction(action);
    }
    // Rows of the old list go after the event that replaced them.
    static void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    test::UiTheme ui;
    test::BrowsersMachine machine;
    AppModel* model = nullptr;
    std::unique_ptr<PickerPage> page;
};

TEST_F(PickerPageTest, WithNothingStoredThePageShowsTheDefaults)
{
    show();
    EXPECT_EQ(page->triggerPopup()->shownText(), "Shift + click");
    EXPECT_EQ(page->placementPopup()->shownText(), "Next to the pointer");
    EXPECT_EQ(page->startPopup()->shownText(), "What the rules would pick");
    EXPECT_TRUE(page->offersRuleSwitch()->isChecked());
    EXPECT_TRUE(page->copiesSwitch()->isChecked());
    EXPECT_EQ(page->triggerNote()->text().toStdString(), PickerPageTexts::triggerNote(PickerTrigger::shift));
    EXPECT_EQ(page->startNote()->text(), "Press Return to go along with your rules, or a number to pick another.");
    EXPECT_EQ(page->copiesSwitch()->accessibleName(), "Let Ctrl+C copy the link instead");
}

TEST_F(PickerPageTest, AnUnknownStoredTriggerShowsAndActsAsShift)
{
    defaults().set("pickerTrigger", "sometimes");
    show();
    EXPECT_EQ(page->triggerPopup()->shownText(), "Shift + click");
    page->fillTriggerMenu();
    EXPECT_EQ(test::checkedTitles(page->triggerPopup()->menu()), std::vector<QString>{"Shift + click"});
    EXPECT_EQ(page->preview()->inputs().trigger, PickerTrigger::shift);
    EXPECT_EQ(defaults().text("pickerTrigger"), "sometimes") << "left as it is until the user chooses";
}

TEST_F(PickerPageTest, WhereHeldKeysAreHiddenThePageSaysSoAndOffersWhatWorks)
{
    const DesktopSession gnome(DesktopSession::Traits{
        DesktopSession::Kind::wayland, DesktopSession::Desktop::gnome, DesktopSession::Windows::wayland});
    machine.harness.platform.session = &gnome;
    show();
    EXPECT_EQ(page->triggerPopup()->shownText(), "Shift + click");
    EXPECT_EQ(page->triggerNote()->text().toStdString(),
        PickerPageTexts::triggerNote(PickerTrigger::shift, DesktopSession::HeldKeys::never));
    page->fillTriggerMenu();
    QMenu* trigger = page->triggerPopup()->menu();
    EXPECT_EQ(
        test::titles(trigger), (std::vector<QString>{"Shift + click", "Every link", "Links no rule takes", "Never"}));
    EXPECT_EQ(test::checkedTitles(trigger), std::vector<QString>{"Shift + click"});
    // The preview shows what happens: no picker.
    EXPECT_EQ(page->preview()->inputs().trigger, PickerTrigger::never);
    // The desktop places the picker: no choice, and the reason.
    EXPECT_FALSE(page->placementPopup()->isVisible());
    EXPECT_TRUE(page->placementFixed()->isVisible());
    EXPECT_EQ(page->placementFixed()->text(), "Where the desktop puts it");
    EXPECT_TRUE(page->placementNote()->isVisible());
    EXPECT_EQ(page->preview()->inputs().placement, PickerPlacement::center);

    test::choose(trigger, "Links no rule takes");
    EXPECT_EQ(defaults().text("pickerTrigger"), "unmatched");
    QApplication::processEvents(); // the layout makes room for the longer label
    EXPECT_EQ(page->triggerPopup()->shownText(), "Links no rule takes");
    EXPECT_EQ(page->triggerNote()->text().toStdString(), PickerPageTexts::triggerNote(PickerTrigger::unmatched));
    EXPECT_EQ(page->preview()->inputs().trigger, PickerTrigger::unmatched);
    page->fillTriggerMenu();
    EXPECT_EQ(test::titles(trigger), (std::vector<QString>{"Every link", "Links no rule takes", "Never"}));
}

TEST_F(PickerPageTest, UnderXwaylandThePlacementIsChosenAndTheNoteSaysWhereItHolds)
{
    const DesktopSession kde(DesktopSession::Traits{
        DesktopSession::Kind::wayland, DesktopSession::Desktop::kde, DesktopSession::Windows::xwayland});
    machine.harness.platform.session = &kde;
    show();
    EXPECT_TRUE(page->placementPopup()->isVisible());
    EXPECT_FALSE(page->placementFixed()->isVisible());
    ASSERT_TRUE(page->placementNote()->isVisible());
    EXPECT_TRUE(page->placementNote()->text().startsWith("This desktop shows Quarn where the pointer is only over"));
    EXPECT_EQ(page->preview()->inputs().trigger, PickerTrigger::shift);
    page->fillPlacementMenu();
    test::choose(page->placementPopup()->menu(), "Middle of the screen");
    EXPECT_FALSE(page->placementNote()->isVisible());
    EXPECT_EQ(page->preview()->inputs().placement, PickerPlacement::center);
}

TEST_F(PickerPageTest, EachControlWritesItsUserDefaultAndThePageFollows)
{
    show();
    QMenu* trigger = page->triggerPopup()->menu();
    page->fillTriggerMenu();
    EXPECT_EQ(test::titles(trigger),
        (std::vector<QString>{"Alt + click", "Shift + click", "Every link", "Links no rule takes", "Never"}));
    test::choose(trigger, "Never");
    EXPECT_EQ(defaults().text("pickerTrigger"), "never");
    EXPECT_EQ(page->triggerPopup()->shownText(), "Never");
    EXPECT_EQ(page->triggerNote()->text(), "Rules decide every link. The picker never shows.");
    EXPECT_EQ(page->preview()->inputs().trigger, PickerTrigger::never);

    page->fillPlacementMenu();
    EXPECT_EQ(test::titles(page->placementPopup()->menu()),
        (std::vector<QString>{"Next to the pointer", "Middle of the screen"}));
    test::choose(page->placementPopup()->menu(), "Middle of the screen");
    EXPECT_EQ(defaults().text("pickerPlacement"), "center");
    EXPECT_EQ(page->preview()->inputs().placement, PickerPlacement::center);

    page->fillStartMenu();
    test::choose(page->startPopup()->menu(), "The first in the list");
    EXPECT_EQ(defaults().text("pickerStart"), "first");
    EXPECT_EQ(page->startNote()->text(), "The top of the list below is picked every time, whatever the rules say.");

    flip(page->offersRuleSwitch());
    EXPECT_EQ(defaults().object("pickerOffersRule")->asFlag(), false);
    EXPECT_FALSE(page->preview()->inputs().offersRule);
    flip(page->copiesSwitch());
    EXPECT_EQ(defaults().object("pickerCopies")->asFlag(), false);
    defaults().set("pickerCopies", true);
    EXPECT_TRUE(page->copiesSwitch()->isChecked()) << "a change from elsewhere shows";
}

// The two switches show in the open mock picker's footer, where it can be
// seen: in the preview and clear of the preview's hint and buttons.
TEST_F(PickerPageTest, TheSwitchesShowInTheMockPickersFooter)
{
    show();
    PickerPreview* preview = page->preview();
    preview->state().linkOpened();
    QApplication::processEvents();
    const MockPicker* picker = preview->picker();
    const auto shownTexts = [&] {
        std::vector<QString> texts;
        for (const MockPicker::FooterItem& item : picker->footerItems()) {
            texts.push_back(item.text);
            const QRect rect = item.rect.translated(picker->pos()).toAlignedRect();
            EXPECT_TRUE(preview->rect().contains(rect)) << item.text.toStdString();
            for (const QWidget* footer :
                std::vector<const QWidget*>{preview->hintLabel(), preview->showMeButton(), preview->tryButton()})
                EXPECT_FALSE(rect.intersects(QRect(footer->mapTo(preview, QPoint(0, 0)), footer->size())))
                    << item.text.toStdString() << " under " << footer->metaObject()->className();
        }
        return texts;
    };
    EXPECT_EQ(shownTexts(), (std::vector<QString>{"Remember for this site", "Ctrl+C Copy", "esc"}));
    flip(page->offersRuleSwitch());
    ui.advance(std::chrono::seconds(1));
    EXPECT_EQ(shownTexts(), (std::vector<QString>{"Ctrl+C Copy", "esc"}));
    flip(page->copiesSwitch());
    ui.advance(std::chrono::seconds(1));
    EXPECT_EQ(shownTexts(), (std::vector<QString>{"esc"}));
    flip(page->offersRuleSwitch());
    ui.advance(std::chrono::seconds(1));
    EXPECT_EQ(shownTexts(), (std::vector<QString>{"Remember for this site", "esc"}));
    EXPECT_EQ(preview->state().demo(), PickerPreviewState::Demo::open(0)) << "the switches leave it open";
}

TEST_F(PickerPageTest, ThePreviewAndTheListShowTheSameEntries)
{
    show();
    EXPECT_EQ(rowKeys(), entryKeys());
    ASSERT_EQ(list().rows().size(), 7u);
    EXPECT_EQ(list().rows()[0]->lineText(), "Chat App");
    EXPECT_EQ(list().rows()[0]->badgeText(), "1");
    std::vector<std::string> preview;
    for (const PickerEntry& entry : page->preview()->inputs().entries)
        preview.push_back(entry.key());
    EXPECT_EQ(preview.size(), 6u) << "the browsers, not the chat app";
    EXPECT_EQ(preview.front(), test::chromiumID + "/Profile 1");

    // Hiding the first browser entry in the list: the preview drops it.
    PickerOrderRow* personal = list().rows()[1];
    EXPECT_EQ(personal->shownSwitch()->accessibleName(), "Hide Chromium Personal");
    flip(personal->shownSwitch());
    EXPECT_EQ(defaults().text("pickerHidden"), test::chromiumID + "/Profile 1");
    EXPECT_DOUBLE_EQ(personal->opacity(), 0.45);
    EXPECT_EQ(personal->badgeText(), "");
    EXPECT_EQ(list().rows()[2]->badgeText(), "2");
    EXPECT_EQ(personal->shownSwitch()->accessibleName(), "Show Chromium Personal");
    EXPECT_EQ(page->preview()->inputs().entries.front().key(), test::chromiumID + "/Profile 2");

    flip(list().rows()[0]->shownSwitch());
    EXPECT_EQ(defaults().text("pickerHidden"), test::chatID + "\n" + test::chromiumID + "/Profile 1")
        << "an app's bare identifier";
}

TEST_F(PickerPageTest, AccessibilityMovesWriteTheWholeOrder)
{
    show();
    const auto before = rowKeys();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list().rows()[0]);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), "Chat App");
    EXPECT_TRUE(face->actionInterface()->actionNames().contains("Move up"));
    EXPECT_TRUE(face->actionInterface()->actionNames().contains("Move down"));

    act(list().rows()[0], "Move up");
    act(list().rows()[6], "Move down");
    EXPECT_FALSE(defaults().object("pickerOrder")) << "nothing moves, nothing is written";

    act(list().rows()[0], "Move down");
    auto expected = before;
    std::swap(expected[0], expected[1]);
    EXPECT_EQ(defaults().text("pickerOrder"), joined(expected)) << "every key, not only the moved one";
    settle();
    EXPECT_EQ(rowKeys(), expected);
    EXPECT_EQ(entryKeys(), expected);
    act(list().rows()[1], "Move up");
    EXPECT_EQ(defaults().text("pickerOrder"), joined(before));
}

TEST_F(PickerPageTest, DraggingARowWritesTheOrderWhereItLands)
{
    show();
    const auto before = rowKeys();
    PickerOrderRow* row = list().rows()[1];
    const QPoint start = test::centreOf(row);
    test::press(row, start);
    drag(row, start + QPoint(0, 3));
    EXPECT_FALSE(list().state().drag()) << "not 4 points yet";
    drag(row, start + QPoint(0, 100));
    ASSERT_TRUE(list().state().drag());
    EXPECT_EQ(list().state().drag()->key, before[1]);
    EXPECT_EQ(list().state().targetIndex(), 4) << "2.5 rows rounds to 3";
    EXPECT_TRUE(row->isDragged());
    test::release(row, start + QPoint(0, 100));
    settle();

    auto expected = before;
    expected.erase(expected.begin() + 1);
    expected.insert(expected.begin() + 4, before[1]);
    EXPECT_EQ(defaults().text("pickerOrder"), joined(expected));
    EXPECT_EQ(rowKeys(), expected);
    EXPECT_FALSE(list().state().drag());
    EXPECT_FALSE(row->isDragged());

    // A click is no drag.
    defaults().remove("pickerOrder");
    test::click(list().rows()[0]);
    EXPECT_FALSE(defaults().object("pickerOrder"));
}

TEST_F(PickerPageTest, ChangingTheTriggerEndsThePreviewsRun)
{
    show();
    PickerPreviewState& preview = page->preview()->state();
    preview.showMe();
    machine.harness.scheduler.advance(std::chrono::milliseconds(3600));
    ASSERT_EQ(preview.demo(), PickerPreviewState::Demo::open(0));
    defaults().set("pickerTrigger", "always");
    EXPECT_FALSE(preview.running());
    EXPECT_EQ(preview.demo(), PickerPreviewState::Demo::idle());
    EXPECT_EQ(preview.teach(), PickerPreviewState::Teach::none);
    defaults().set("pickerCopies", false);
    preview.linkOpened();
    defaults().set("pickerPlacement", "center");
    EXPECT_EQ(preview.demo(), PickerPreviewState::Demo::open(0)) << "only the trigger resets it";
}

TEST_F(PickerPageTest, TheColumnsFollowTheWindowsWidthClass)
{
    SettingsChrome chrome;
    WindowEnvironment environment(chrome);
    environment.setLayout(WindowLayout::forWidth(1320));
    show(&environment);
    TwoColumns* columns = page->columns();
    QWidget* left = columns->leftColumn();
    QWidget* right = columns->rightColumn();
    EXPECT_TRUE(columns->geometryNow().sideBySide);
    EXPECT_EQ(right->width(), 400);
    EXPECT_EQ(right->y(), left->y());
    EXPECT_GT(right->x(), left->x() + left->width());

    environment.setLayout(WindowLayout::forWidth(960));
    QApplication::processEvents();
    EXPECT_FALSE(columns->geometryNow().sideBySide);
    EXPECT_EQ(right->width(), left->width());
    EXPECT_EQ(right->x(), left->x());
    EXPECT_GE(right->y(), left->y() + left->height() + 22) << "the settings first";
}

} // namespace
} // namespace quarn
