// The Menu bar page's wiring: the visibility switch hides and shows the
// tray icon and dims the other sections, which then take no input; the
// icon grid writes the glyph's raw text; the recent-links pop-up and the
// switches write their user defaults; the preview follows the settings
// and the model's links; stacked columns put the preview first.

#include "ui/pages/MenuBarPage.h"

#include "platform/DesktopSession.h"

#include "platform/UserDefaults.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/BrowsersPageFixture.h"
#include "ui/PageMenus.h"
#include "ui/menubar/MenuBarExtra.h"
#include "ui/pages/MenuPreview.h"
#include "ui/pages/TwoColumns.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Fixture for the page tests. show() must run first, because tile(), previewHosts() and the tests
// dereference page and model, which it creates. It starts the machine, builds a 1100×1000 page
// with an optional window environment, shows it and processes events so layout is done before any
// check.
class MenuBarPageTest : public test::WidgetTest {
protected:
    MenuBarPage& show(WindowEnvironment* environment = nullptr)
    {
        model = &machine.start();
        page = std::make_unique<MenuBarPage>(ui.theme, *model, environment);
        page->resize(1100, 1000);
        page->show();
        QApplication::processEvents();
        return *page;
    }
    UserDefaults& defaults() { return machine.harness.defaults; }
    // Resizes the switch to its size hint so that the capsule's centre lies inside the widget,
    // then clicks there.
    static void flip(QNSwitch* control)
    {
        control->resize(control->sizeHint());
        test::click(control, control->capsuleRect().center().toPoint());
    }
    // Returns nullptr when no tile has that icon. Callers dereference the result, so the icon must
    // be in the grid.
    IconTile* tile(MenuBarIcon icon) const
    {
        for (IconTile* each : page->iconGrid()->tiles()) {
            if (each->icon() == icon)
                return each;
        }
        return nullptr;
    }
    std::vector<QString> previewHosts() const
    {
        std::vector<QString> hosts;
        for (const auto& row : page->preview()->rows())
            hosts.push_back(row.host);
        return hosts;
    }

    test::UiTheme ui;
    test::BrowsersMachine machine;
    AppModel* model = nullptr;
    std::unique_ptr<MenuBarPage> page;
};

TEST_F(MenuBarPageTest, TheSwitchHidesTheIconAndDimsWhatOnlyMattersWithIt)
{
    show();
    // A tray extra built on the same model and defaults, used to see that the page's switch
    // reaches the tray icon.
    MenuBarExtra extra(*model, defaults(), ui.theme);
    EXPECT_TRUE(page->shownSwitch()->isChecked());
    EXPECT_EQ(page->visibilityNote()->text(), "Click the icon for recent links, pausing and settings.");
    ASSERT_EQ(page->dimmedSections().size(), 3u);

    // Turning the switch off writes false, hides the tray icon, changes the note and dims and
    // disables the three sections.
    flip(page->shownSwitch());
    EXPECT_EQ(defaults().object("menuBarShown")->asFlag(), false);
    EXPECT_FALSE(extra.shown()) << "the tray icon goes";
    EXPECT_EQ(page->visibilityNote()->text(),
        "Quarn keeps routing links with no icon. Open it from the application menu to get back here.");
    for (QWidget* section : page->dimmedSections()) {
        EXPECT_DOUBLE_EQ(MenuBarPage::opacityOf(section), 0.45);
        EXPECT_FALSE(section->isEnabled());
    }
    EXPECT_TRUE(page->shownSwitch()->isEnabled()) << "the switch itself is never dimmed";
    EXPECT_FALSE(page->preview()->settings().shown);

    // Inert: a click on a tile or a switch writes nothing.
    test::click(tile(MenuBarIcon::globe));
    flip(page->countSwitch());
    EXPECT_FALSE(defaults().object("menuBarIcon"));
    EXPECT_FALSE(defaults().object("countInMenu"));

    flip(page->shownSwitch());
    EXPECT_TRUE(extra.shown());
    for (QWidget* section : page->dimmedSections()) {
        EXPECT_DOUBLE_EQ(MenuBarPage::opacityOf(section), 1.0);
        EXPECT_TRUE(section->isEnabled());
    }
    EXPECT_TRUE(page->preview()->settings().shown);
}

TEST_F(MenuBarPageTest, TheGridWritesTheGlyphsRawTextAndOutlinesTheStoredOne)
{
    // An unknown raw value leaves the quarn tile outlined. The grid has nine tiles, one per icon
    // title.
    defaults().set("menuBarIcon", "sparkles");
    show();
    EXPECT_TRUE(tile(MenuBarIcon::quarn)->isChosen()) << "no raw value: the first tile";
    EXPECT_EQ(page->iconGrid()->tiles().size(), 9u);
    test::click(tile(MenuBarIcon::compass));
    EXPECT_EQ(defaults().text("menuBarIcon"), "compass");
    EXPECT_TRUE(tile(MenuBarIcon::compass)->isChosen());
    EXPECT_FALSE(tile(MenuBarIcon::quarn)->isChosen());
    EXPECT_EQ(page->preview()->settings().icon, MenuBarIcon::compass);
    EXPECT_EQ(tile(MenuBarIcon::compass)->accessibleName(), "Compass");
}

TEST_F(MenuBarPageTest, TheRecentPopupAndTheSwitchesWriteTheirDefaults)
{
    // 3 is none of the menu's choices: the pop-up shows "3 links" with no item checked, and the
    // preview still shows three rows.
    defaults().set("recentCount", 3);
    show();
    EXPECT_EQ(page->recentPopup()->shownText(), "3 links");
    // The menu is rebuilt by fillRecentMenu, so it is called again after a choice before its check
    // marks are read.
    page->fillRecentMenu();
    QMenu* menu = page->recentPopup()->menu();
    EXPECT_EQ(test::titles(menu), (std::vector<QString>{"Don’t show", "5 links", "10 links"}));
    EXPECT_TRUE(test::checkedTitles(menu).empty());
    EXPECT_EQ(page->preview()->rows().size(), 3u) << "the preview follows 3 all the same";

    test::choose(menu, "Don’t show");
    EXPECT_EQ(defaults().object("recentCount")->asInteger(), 0);
    EXPECT_EQ(page->recentPopup()->shownText(), "None");
    page->fillRecentMenu();
    EXPECT_EQ(test::checkedTitles(menu), std::vector<QString>{"Don’t show"});
    EXPECT_TRUE(page->preview()->rows().empty());
    test::choose(menu, "10 links");
    EXPECT_EQ(page->preview()->rows().size(), 10u);

    // With the count off the header says only "On"; the option-click switch does not affect the
    // header.
    flip(page->countSwitch());
    EXPECT_EQ(defaults().object("countInMenu")->asFlag(), false);
    EXPECT_EQ(page->preview()->statusText(), "On");
    flip(page->optionClickSwitch());
    EXPECT_EQ(defaults().object("optionClickPauses")->asFlag(), false);
    EXPECT_EQ(page->preview()->statusText(), "On") << "the Alt-click switch changes nothing there";
    // A defaults change made outside the page updates the switch and the header. The count is 0
    // because the model has handled no links.
    defaults().set("countInMenu", true);
    EXPECT_TRUE(page->countSwitch()->isChecked()) << "a change from elsewhere shows";
    EXPECT_EQ(page->preview()->statusText(), "On · 0 links today");
}

// Where a click on the icon comes without the keys held at it, the Alt-click
// switch is off limits and a note says why, also once the icon is hidden
// and shown again; where Alt can be seen, nothing is said.
TEST_F(MenuBarPageTest, AnAltClickTheDesktopHidesIsSaidAndCannotBeSwitched)
{
    // On this KDE Wayland session the note matches the text for keys never held, the option-click
    // switch is disabled and the stored true still shows. Hiding and showing the icon re-enables
    // the count switch but leaves the option-click switch disabled.
    const DesktopSession kde(DesktopSession::Traits{
        DesktopSession::Kind::wayland, DesktopSession::Desktop::kde, DesktopSession::Windows::wayland});
    machine.harness.platform.session = &kde;
    show();
    ASSERT_NE(page->optionClickNote(), nullptr);
    EXPECT_EQ(page->optionClickNote()->text().toStdString(),
        *MenuBarPageTexts::optionClickNote(DesktopSession::HeldKeys::never));
    EXPECT_FALSE(page->optionClickSwitch()->isEnabled());
    EXPECT_TRUE(page->optionClickSwitch()->isChecked()) << "the stored choice still shows";
    flip(page->shownSwitch());
    flip(page->shownSwitch());
    EXPECT_TRUE(page->countSwitch()->isEnabled());
    EXPECT_FALSE(page->optionClickSwitch()->isEnabled());
}

// GNOME's tray opens the icon's menu at any click, Alt-click included, in
// each of its sessions.
TEST_F(MenuBarPageTest, WhereAClickOpensTheIconsMenuTheNotesSaySo)
{
    // On GNOME both the visibility note and the option-click note change, and the option-click
    // switch is disabled.
    const DesktopSession gnome(DesktopSession::Traits{
        DesktopSession::Kind::wayland, DesktopSession::Desktop::gnome, DesktopSession::Windows::xwayland});
    machine.harness.platform.session = &gnome;
    show();
    EXPECT_EQ(page->visibilityNote()->text(),
        "Click the icon and choose Open Quarn for recent links, pausing and settings.");
    ASSERT_NE(page->optionClickNote(), nullptr);
    EXPECT_EQ(page->optionClickNote()->text(),
        "On this desktop any click on the icon opens its menu, and Alt never reaches Quarn. Pause from that menu "
        "instead.");
    EXPECT_FALSE(page->optionClickSwitch()->isEnabled());
}

TEST_F(MenuBarPageTest, WhereAltCanBeSeenNothingIsSaid)
{
    show();
    // In the harness's default session no option-click note is created at all, and the held-always
    // case has no text.
    EXPECT_EQ(page->optionClickNote(), nullptr);
    EXPECT_TRUE(page->optionClickSwitch()->isEnabled());
    EXPECT_EQ(MenuBarPageTexts::optionClickNote(DesktopSession::HeldKeys::always), std::nullopt);
}

TEST_F(MenuBarPageTest, ThePreviewTakesTheUsersLinksInPlaceOfTheExamples)
{
    // Five examples with a caption until a link is handled. Then that one link replaces every
    // example, and the header counts it.
    show();
    EXPECT_EQ(page->preview()->rows().size(), 5u);
    EXPECT_TRUE(page->preview()->showsCaption());
    model->handle(*Url::parse("https://docs.example/a"), Source::app(test::chatID));
    EXPECT_EQ(previewHosts(), std::vector<QString>{"docs.example"}) << "no example left beside it";
    EXPECT_FALSE(page->preview()->showsCaption());
    EXPECT_EQ(page->preview()->statusText(), "On · 1 link today");
}

// The preview's panel stands at the edge of the screen where the desktop's
// is: at the top the window hangs below it, at the bottom it stands on it.
TEST_F(MenuBarPageTest, ThePreviewsPanelIsWhereTheDesktopsIs)
{
    show();
    MenuPreview& preview = *page->preview();
    // The offscreen screen reserves no panel area, so the edge defaults to the top: the strip sits
    // at y 0 and the menu below it. At the bottom edge the strip ends at the widget's height and
    // the menu stands above it.
    EXPECT_EQ(preview.panelEdge(), ScreenArea::PanelEdge::top) << "the offscreen screen keeps no room";
    EXPECT_EQ(preview.stripRect().top(), 0.0);
    EXPECT_GT(preview.menuRect().top(), preview.stripRect().bottom());

    preview.setPanelEdge(ScreenArea::PanelEdge::bottom);
    EXPECT_EQ(preview.stripRect().bottom(), preview.height());
    EXPECT_LT(preview.menuRect().bottom(), preview.stripRect().top());
    EXPECT_GT(preview.menuRect().top(), 0.0);
}

TEST_F(MenuBarPageTest, StackedColumnsPutThePreviewFirst)
{
    SettingsChrome chrome;
    WindowEnvironment environment(chrome);
    // At a width of 960 the columns stack. The left column starts at least 22 below the right
    // one's bottom, and the preview sits in the right column, so it comes first.
    environment.setLayout(WindowLayout::forWidth(960));
    show(&environment);
    TwoColumns* columns = page->columns();
    QWidget* left = columns->leftColumn();
    QWidget* right = columns->rightColumn();
    EXPECT_FALSE(columns->geometryNow().sideBySide);
    EXPECT_GE(left->y(), right->y() + right->height() + 22) << "the preview first";
    EXPECT_TRUE(right->isAncestorOf(page->preview()));
}

} // namespace
} // namespace quarn
