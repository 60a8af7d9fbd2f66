#include "ui/ClosedWindows.h"

#include "support/FakeTime.h"
#include "support/ModelHarness.h"
#include "support/QtApp.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/settings/PageChrome.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/theme/FrameLoop.h"

#include <QApplication>
#include <QBackingStore>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace quarn {
namespace {

using namespace std::chrono_literals;

class ClosedWindowsTest : public test::WidgetTest {
protected:
    ClosedWindowsTest()
        : closed(
            scheduler, [this] { ++givenBack; },
            [this](void* start, std::size_t bytes) {
                forgotten.push_back(bytes);
                // What the system hands back for memory given back: not
                // the picture.
                std::memset(start, 0x5a, bytes);
            },
            [this](void* start, std::size_t bytes) -> std::function<void()> {
                recalling.push_back(bytes);
                // Waited for before the window draws into it again.
                return [this, start, bytes] {
                    const auto* bytesGivenBack = static_cast<const unsigned char*>(start);
                    recalled.push_back(std::all_of(bytesGivenBack, bytesGivenBack + bytes,
                                           [](unsigned char byte) { return byte == 0x5a; })
                            ? bytes
                            : 0);
                };
            })
    {
        for (auto* window : {&first, &second})
            window->resize(300, 200);
    }

    // The font files the process has mapped, which it does while it keeps
    // a font it drew with.
    static QSet<QString> mappedFonts()
    {
        QSet<QString> fonts;
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return fonts;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
            if (line.contains('/') && (path.endsWith(QStringLiteral(".ttf")) || path.endsWith(QStringLiteral(".otf"))))
                fonts.insert(path);
        }
        return fonts;
    }

    // Whether the window holds a picture of itself for the screen, as large
    // as it is.
    static bool holdsPicture(const QWidget& window)
    {
        return window.backingStore() && window.backingStore()->size() == window.size();
    }

    // Whether the picture shown is the window's drawing, as a fresh
    // drawing of it is.
    static bool showsItsDrawing(QWidget& window)
    {
        const auto* shown = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
        return shown
            && shown->convertToFormat(QImage::Format_ARGB32)
            == window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    test::FakeScheduler scheduler;
    int givenBack = 0;
    // The sizes of the ranges given back, of those being found again, and
    // of those waited for while not drawn into yet (0 for one waited for
    // too late).
    std::vector<std::size_t> forgotten;
    std::vector<std::size_t> recalling;
    std::vector<std::size_t> recalled;
    ClosedWindows closed;
    QWidget first;
    QWidget second;
};

TEST_F(ClosedWindowsTest, WhatClosedWindowsHoldIsGivenBackOnceTheLastHasClosedForAWhile)
{
    first.show();
    second.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return holdsPicture(first) && holdsPicture(second); }));

    first.close();
    scheduler.advance(ClosedWindows::grace * 2);
    EXPECT_EQ(givenBack, 0) << "another window still shows";
    EXPECT_TRUE(holdsPicture(first));

    // Closing one window to open another costs nothing.
    second.close();
    scheduler.advance(ClosedWindows::grace / 2);
    first.show();
    scheduler.advance(ClosedWindows::grace * 2);
    EXPECT_EQ(givenBack, 0);
    EXPECT_TRUE(recalled.empty()) << "nothing was given back";

    first.close();
    scheduler.advance(ClosedWindows::grace - 1ms);
    EXPECT_EQ(givenBack, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(givenBack, 1);
    // The pictures' memory goes; the pictures and the windows of the window
    // system stay, for the windows to come up again as windows shown again
    // do.
    const std::size_t picture = static_cast<std::size_t>(
        first.backingStore()->paintDevice()->width() * first.backingStore()->paintDevice()->height() * 4);
    EXPECT_EQ(forgotten, (std::vector<std::size_t>{picture, picture}));
    for (const QWidget* window : {&first, &second}) {
        EXPECT_TRUE(holdsPicture(*window));
        EXPECT_NE(window->windowHandle(), nullptr);
    }

    // Shown again, a window starts finding its picture's memory again as
    // it shows, and waits for that before it draws itself whole into it;
    // the window still closed does not.
    first.show();
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(recalling, (std::vector<std::size_t>{picture}));
    EXPECT_TRUE(test::processEventsUntil([&] { return showsItsDrawing(first); }));
    EXPECT_EQ(recalled, (std::vector<std::size_t>{picture}));
    scheduler.advance(ClosedWindows::grace * 2);
    EXPECT_EQ(givenBack, 1);
    first.hide();
    first.show();
    EXPECT_EQ(recalling.size(), 1u) << "found again once per giving back";
}

// The fonts of what a closed window shows stay loaded; those it drew with
// before and shows no more are let go.
TEST_F(ClosedWindowsTest, TheFontsAClosedWindowShowsStayLoadedAndOnlyThose)
{
    const auto label = [&](QFont::Weight weight) {
        auto* made = new QLabel(QStringLiteral("Links go where the rules send them"), &first);
        made->setFont(QFont(QStringLiteral("Inter"), 15, weight));
        return made;
    };
    QLabel* shown = label(QFont::Bold);
    first.show();
    first.grab();
    const QSet<QString> boldFiles = mappedFonts();
    QLabel* earlier = label(QFont::Normal);
    earlier->show();
    first.grab();
    const QSet<QString> regularFiles = mappedFonts() - boldFiles;
    if (boldFiles.isEmpty() || regularFiles.isEmpty())
        GTEST_SKIP() << "this machine draws these texts with no font files of their own";

    earlier->hide();
    first.close();
    scheduler.advance(ClosedWindows::grace);
    ASSERT_EQ(givenBack, 1);
    EXPECT_TRUE(mappedFonts().contains(boldFiles)) << "the font of what the window shows";
    EXPECT_FALSE(mappedFonts().intersects(regularFiles)) << "a font it shows no more";

    first.show();
    EXPECT_FALSE(first.grab().toImage().isNull());
    EXPECT_TRUE(shown->fontInfo().bold());
}

// A window kept ready (the picker's panel) keeps its picture through a
// release, when the other windows' pictures go, and draws off the screen
// after it.
TEST_F(ClosedWindowsTest, AWindowKeptReadyKeepsItsPicture)
{
    for (QWidget* window : {&first, &second}) {
        auto* label = new QLabel(QStringLiteral("Links go where the rules send them"), window);
        label->setFont(QFont(QStringLiteral("Inter"), 15));
        window->show();
        EXPECT_TRUE(test::processEventsUntil([&] { return holdsPicture(*window); }));
    }
    ClosedWindows::keepReady(&second);
    EXPECT_TRUE(ClosedWindows::isKeptReady(&second));
    EXPECT_FALSE(ClosedWindows::isKeptReady(&first));
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } drawn;

    // Hidden, as the picker's panel is.
    first.hide();
    second.hide();
    second.installEventFilter(&drawn);
    scheduler.advance(ClosedWindows::grace);
    ASSERT_EQ(givenBack, 1);
    EXPECT_TRUE(holdsPicture(second));
    EXPECT_EQ(forgotten.size(), 1u) << "the other window's picture given back, the kept one's kept";
    EXPECT_GT(drawn.paints, 0) << "drawn off the screen";
}

// The settings window keeps its state, and its motion, through a release.
TEST_F(ClosedWindowsTest, TheSettingsWindowComesBackAsItWas)
{
    test::ModelHarness h;
    const auto model = h.makeModel();
    test::UiTheme ui;
    SettingsWindow settings(ui.theme, h.defaults, false, [] { return ScreenLayout{}; });
    settings.show(*model, SettingsPage::picker);
    QWidget* window = settings.window();
    const auto* dot = window->findChild<PulseDot*>();
    ASSERT_NE(dot, nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return dot->frames().isRunning(); }));

    window->close();
    scheduler.advance(ClosedWindows::grace);
    ASSERT_EQ(givenBack, 1);
    ASSERT_FALSE(forgotten.empty());

    settings.show(*model, std::nullopt);
    EXPECT_EQ(settings.window(), window);
    EXPECT_EQ(model->settingsPage(), SettingsPage::picker);
    EXPECT_TRUE(test::processEventsUntil([&] { return dot->frames().isRunning(); })) << "the dot breathes on";
    EXPECT_TRUE(test::processEventsUntil([&] { return showsItsDrawing(*window); }));
}

} // namespace
} // namespace quarn
