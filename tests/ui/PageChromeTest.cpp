/*
 * Exercises the settings pages' chrome widgets one at a time: the sidebar nav row, the breathing
 * status dot, the page header, the centring page column and the wordmark link. Each test builds
 * its widget alone or inside a bare parent, shows it, and moves the fixture's test clock instead
 * of waiting in real time. It then reads fills, tints, breath values and geometry directly off the
 * widgets. Animated values are checked only after a frame has been drawn at the new time.
 */
#include "ui/settings/PageChrome.h"

#include "support/ModelHarness.h"
#include "support/PaintRecorder.h"
#include "support/QtApp.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/theme/FrameLoop.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>

namespace quarn {
namespace {

using namespace std::chrono_literals;

// The fixture holds a test theme with its own clock, so every duration below is exact and never
// depends on wall time.
class PageChromeTest : public test::WidgetTest {
protected:
    // Moving the clock alone leaves an animation's value stale until a frame runs, so each step
    // also draws one frame of the given root.
    void advance(std::chrono::milliseconds step, const QObject& root)
    {
        ui.advance(step);
        test::drawFrame(root);
    }

    test::UiTheme ui;
};

TEST_F(PageChromeTest, NavRowSelectionWinsOverHover)
{
    NavRow row(ui.theme);
    row.resize(200, 28);
    row.show();
    EXPECT_EQ(row.fill().alpha(), 0);

    test::hover(&row);
    advance(200ms, row);
    EXPECT_EQ(row.fill(), ui.theme.color(Theme::wash));

    // Selection outranks the hover wash: the fill moves from wash to the selection colour and
    // stays there after the pointer leaves.
    row.setOn(true);
    // 75 ms is half of the 0.15 s fade, so the colour is still between; 75 + 100 = 175 ms passes
    // the end.
    advance(75ms, row);
    EXPECT_NE(row.fill(), ui.theme.color(Theme::selection)) << "being selected fades in over 0.15 s";
    advance(100ms, row);
    EXPECT_EQ(row.fill(), ui.theme.color(Theme::selection));
    test::leave(&row);
    advance(200ms, row);
    EXPECT_EQ(row.fill(), ui.theme.color(Theme::selection));

    // Its content never takes the click.
    auto* label = new QLabel("Rules");
    row.addWidget(label);
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(row.height(), 28);
}

// The halo breathes a few breaths after each change, then rests where a
// breath starts: a window left open with nothing changing wakes for none
// of its frames.
TEST_F(PageChromeTest, PulseDotBreathesAFewBreathsAfterEachChangeThenRests)
{
    QWidget window;
    window.resize(100, 100);
    auto* dot = new PulseDot(ui.theme, Theme::green, Theme::greenTint, &window);
    // The loop is reached through a const accessor; the cast lets the test emit frames by hand
    // rather than wait for a timer.
    auto& frames = const_cast<FrameLoop&>(dot->frames());
    const auto at = [&](double scale) { return std::abs(dot->breath().scale - scale) < 1e-6; };
    // Rest comes with a frame, the last one.
    const auto restsAfter = [&](std::chrono::milliseconds breathing) {
        ui.advance(breathing - 1ms);
        emit frames.frame();
        if (!dot->isBreathing())
            return false;
        ui.advance(1ms);
        EXPECT_EQ(dot->breath().scale, 0.85);
        emit frames.frame();
        return !dot->isBreathing() && !frames.isRunning();
    };
    ui.advance(1s);
    EXPECT_EQ(dot->breath().scale, 0.85) << "at rest until shown";
    window.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return frames.isRunning(); }));
    // Starting from the 0.85 rest, 800 ms in gives 1.10 and 1600 ms gives the 1.35 peak, at
    // opacity 0.25.
    ui.advance(800ms);
    EXPECT_TRUE(at(1.10));
    ui.advance(800ms);
    EXPECT_TRUE(at(1.35));
    EXPECT_NEAR(dot->breath().opacity, 0.25, 1e-6);
    // Three breaths take 9600 ms from showing, and 1600 ms of them have already run.
    EXPECT_TRUE(restsAfter(9600ms - 1600ms)) << "three breaths after it was shown";
    ui.advance(10min);
    EXPECT_EQ(dot->breath().scale, 0.85);
    EXPECT_FALSE(frames.isRunning());

    QWindow* handle = window.windowHandle();
    const QPointF inside(50, 50);
    struct Change {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Change> changes{
        {"its colours change", [&] { dot->setColors(Theme::amber, Theme::amberHalo); }},
        {"a key pressed in its window", [&] { test::keyIn(handle); }},
        {"the pointer moving over its window", [&] { test::moveIn(handle, inside); }},
        {"a click in its window", [&] { test::clickIn(handle, inside); }},
        {"its window shown again",
            [&] {
                window.hide();
                window.show();
            }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.act();
        ASSERT_TRUE(dot->isBreathing());
        EXPECT_TRUE(test::processEventsUntil([&] { return frames.isRunning(); }));
        // From its rest, on the breath's curve.
        ui.advance(800ms);
        EXPECT_TRUE(at(1.10));
        // Each change restarts the count from rest, and 800 ms of it passed during the curve
        // check.
        EXPECT_TRUE(restsAfter(9600ms - 800ms));
        // Hiding and showing the window can give it a different native window, so the handle is
        // read again.
        handle = window.windowHandle();
    }

    // Nothing changed: the same colours again.
    dot->setColors(Theme::amber, Theme::amberHalo);
    // Setting colours equal to the current ones counts as no change and starts no breath.
    EXPECT_FALSE(dot->isBreathing());

    // A change while it breathes: three more whole breaths from there.
    dot->setColors(Theme::green, Theme::greenTint);
    ui.advance(8s);
    dot->setColors(Theme::amber, Theme::amberHalo);
    // Breaths run 3200 ms (9600 / 3). A change at 8000 ms must still give three whole breaths:
    // 8000 + 3 × 3200 = 17600 falls inside the breath spanning 16000 to 19200, so rest comes at
    // 19200, 11200 ms later.
    EXPECT_TRUE(restsAfter(19200ms - 8000ms)) << "the breath that ends three breaths after the change";
    // Room around its 13-point frame for the grown halo.
    EXPECT_GE(dot->width(), std::ceil(13 * 1.35));
}

// A breath needs a few frames a second, each the dot's own square and
// nothing around it.
TEST_F(PageChromeTest, PulseDotRedrawsOnlyItselfAtTheBreathsPace)
{
    QWidget window;
    window.resize(300, 200);
    auto* dot = new PulseDot(ui.theme, Theme::green, Theme::greenTint, &window);
    dot->move(17, 120);
    auto* frames = dot->findChild<FrameLoop*>();
    ASSERT_NE(frames, nullptr);
    window.show();
    // The loop sleeps until the breath's next step instead of running every display frame. That
    // wait must be at least 100 ms, so at most ten frames a second.
    ASSERT_TRUE(test::processEventsUntil([&] { return frames->wait() > 0ms; })) << "a first frame, at once";
    EXPECT_EQ(frames->wait(), FrameLoop::waitFor(ui.clock.monotonicNow(), Breath::untilStep(0.0)));
    EXPECT_GE(frames->wait(), 100ms);

    // Pending paints are flushed before recording starts, so only the frame's own repaint is
    // counted.
    QApplication::processEvents();
    test::PaintRecorder recorder(&window);
    ui.advance(400ms);
    emit frames->frame();
    QApplication::processEvents();
    EXPECT_TRUE(recorder.paintedWidget(dot));
    EXPECT_EQ(recorder.painted().boundingRect(), dot->geometry());

    // Shown again after a while, it breathes on where it was.
    window.hide();
    EXPECT_FALSE(frames->isRunning());
    ui.advance(1s);
    window.show();
    EXPECT_TRUE(test::processEventsUntil([&] { return frames->isRunning(); }));
    // 400 ms shown plus 1 s hidden makes 1.4 s, so the phase follows the clock across the hide
    // rather than pausing.
    EXPECT_NEAR(dot->breath().scale, Breath::at(1.4).scale, 1e-9);
}

TEST_F(PageChromeTest, HeaderOutsideTheWindowIsWideAndCutsItsSubtitle)
{
    QWidget page;
    auto* stack = new QVBoxLayout(&page);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* header = new PageHeader(ui.theme, nullptr, "Rules",
        QString("Where links go, and how many took each path, said at far greater length than fits"));
    auto* trailing = new QNButton(ui.theme, "New rule");
    header->addTrailing(trailing);
    stack->addWidget(header);
    stack->addStretch();
    page.resize(1000, 300);
    page.show();

    // With no window environment the header takes the default layout and never shows the sidebar
    // button.
    EXPECT_EQ(header->windowLayout(), WindowLayout{});
    EXPECT_FALSE(header->sidebarButton()->isVisible());
    EXPECT_EQ(header->height(), 40);
    EXPECT_EQ(header->titleLabel()->x(), 20);
    // 12 is the right margin, and the extra 1 is there because QRect::right() is inclusive.
    EXPECT_EQ(trailing->geometry().right(), 1000 - 12 - 1);
    EXPECT_EQ(header->subLabel()->shownText(), header->subLabel()->text()) << "room enough here";

    page.resize(420, 300);
    const QString shown = header->subLabel()->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // At 420 wide the subtitle is elided with an ellipsis while the trailing button keeps its full
    // width.
    EXPECT_LE(header->subLabel()->geometry().right(), trailing->x()) << "the subtitle gives way, not the controls";

    PageHeader bare(ui.theme, nullptr, "General");
    EXPECT_EQ(bare.subLabel(), nullptr);
    EXPECT_EQ(bare.sub(), std::nullopt);
}

TEST_F(PageChromeTest, HeaderFollowsTheWindowsLayoutAndOpensTheDrawer)
{
    SettingsChrome chrome;
    WindowEnvironment environment(chrome);
    environment.setLayout(WindowLayout::forWidth(1200));
    PageHeader header(ui.theme, &environment, "Browsers");
    header.resize(700, 40);
    header.show();
    EXPECT_FALSE(header.sidebarButton()->isVisible());

    // Layout changes reach the header as posted events, hence the flush. A width of 799 shows the
    // drawer button and 800 hides it, so 800 is the threshold.
    environment.setLayout(WindowLayout::forWidth(799));
    QApplication::sendPostedEvents();
    EXPECT_TRUE(header.sidebarButton()->isVisible());
    EXPECT_EQ(header.sidebarButton()->geometry(), QRect(84, 6, 28, 28));
    EXPECT_EQ(header.sidebarButton()->toolTip(), "Show sidebar");
    test::click(header.sidebarButton());
    EXPECT_TRUE(chrome.sideOpen());
    test::click(header.sidebarButton());
    EXPECT_FALSE(chrome.sideOpen());

    environment.setLayout(WindowLayout::forWidth(800));
    QApplication::sendPostedEvents();
    EXPECT_FALSE(header.sidebarButton()->isVisible());
    EXPECT_EQ(header.titleLabel()->x(), 20);
}

TEST_F(PageChromeTest, PageColumnCentresItsContentAndShrinksWithThePage)
{
    PageColumn column(600);
    auto* content = new QLabel("A section");
    column.addWidget(content);
    auto* second = new QLabel("Another section");
    column.addWidget(second);
    column.resize(1000, 500);
    column.show();
    // (1000 − 600) / 2 = 200 on the left, 22 above, and the same 22 between sections.
    EXPECT_EQ(column.column()->geometry(), QRect(200, 22, 600, column.column()->height()));
    EXPECT_EQ(content->width(), 600);
    EXPECT_EQ(second->y() - content->geometry().bottom() - 1, 22);

    column.resize(500, 500);
    // Narrower than 600 plus margins, the column fills the page less 24 on each side: 500 − 48 =
    // 452.
    EXPECT_EQ(column.column()->geometry().left(), 24);
    EXPECT_EQ(column.column()->width(), 452);

    // Taller content scrolls, with 24 below it.
    auto* tall = new QWidget;
    tall->setFixedHeight(900);
    column.addWidget(tall);
    // Each layout passes its change up one level per round of posted events.
    for (int round = 0; round < 5; ++round)
        QApplication::sendPostedEvents();
    EXPECT_GT(column.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(column.widget()->height() - column.column()->geometry().bottom() - 1, 24);
}

TEST_F(PageChromeTest, WordmarkShowsTheProgramsImageTintedAndOpensItsPage)
{
    test::ModelHarness h;
    // The test bundle starts without resources; copying the built ones in lets the link find its
    // image there.
    std::filesystem::copy(QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/Resources", h.quarnBundle / "Contents/Resources",
        std::filesystem::copy_options::recursive);
    const auto model = h.makeModel();
    model->start();

    WordmarkLink link(ui.theme, *model, "WordmarkCorvel", 8.5, "https://corvel.example/", "corvel.example");
    EXPECT_TRUE(link.imageFile().endsWith("/Contents/Resources/WordmarkCorvel.svg")) << link.imageFile().toStdString();
    // 8.5 high plus 4 above and 4 below gives 16.5, rounded up to 17.
    EXPECT_EQ(link.sizeHint().height(), 17) << "8.5 high, 4 above and below";
    EXPECT_GT(link.sizeHint().width(), 2 * 8.5) << "a wordmark is wider than high";
    EXPECT_EQ(link.toolTip(), "corvel.example");
    EXPECT_EQ(link.accessibleName(), "corvel.example");
    link.resize(link.sizeHint());
    link.show();

    EXPECT_EQ(link.tint(), ui.theme.color(Theme::tertiary));
    test::hover(&link);
    // 90 ms is half of the 0.18 s ease, so the tint is still between tertiary and label.
    advance(90ms, link);
    EXPECT_NE(link.tint(), ui.theme.color(Theme::label)) << "eases over 0.18 s";
    advance(100ms, link);
    EXPECT_EQ(link.tint(), ui.theme.color(Theme::label));

    test::click(&link);
    ASSERT_FALSE(model->recentLinks().empty());
    EXPECT_EQ(model->recentLinks().front().url.text(), "https://corvel.example/") << "opened through the rules";

    // An unknown image name leaves the path empty, and painting must still succeed with nothing
    // drawn.
    WordmarkLink missing(ui.theme, *model, "NoSuchImage", 8.5, "https://corvel.example/", "corvel.example");
    EXPECT_TRUE(missing.imageFile().isEmpty());
    missing.show();
    EXPECT_FALSE(missing.grab().isNull()) << "draws nothing, without failing";
}

} // namespace
} // namespace quarn
