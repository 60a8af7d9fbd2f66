#include "ui/theme/AppStyle.h"
#include "core/Calendar.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/rules/CountRange.h"
#include "ui/rules/RulesHeader.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/QNPopup.h"

#include <QMenu>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace quarn {
namespace {

class AppStyleTest : public test::WidgetTest { };

QColor solid(QColor color)
{
    color.setAlpha(255);
    return color;
}

// The colours a picture is painted in, the see-through ones left out.
std::set<QRgb> inksOf(const QImage& image)
{
    std::set<QRgb> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255)
                found.insert(pixel & 0xFFFFFF);
        }
    }
    return found;
}

// Menus, tooltips and scroll bars take the theme's look whatever widget
// made them and whenever: those there already when the appearance changes
// follow it, and those made after it come in it.
TEST_F(AppStyleTest, MenusAndTooltipsFollowTheThemeInBothAppearancesWithItsFont)
{
    test::UiTheme ui(Appearance::light);
    QWidget owner;
    // Menus take their look as they show: this one showed before.
    QMenu before(&owner);
    before.ensurePolished();
    const AppStyle style(ui.theme);

    for (Appearance appearance : {Appearance::light, Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        ui.theme.setAppearance(appearance);
        QMenu after(&owner);
        auto popup = std::make_unique<QNPopup>(ui.theme, QStringLiteral("Choice"), QNPopupStyle{}, &owner);
        const QColor fill = solid(ui.theme.color(Theme::menuGlass));
        const QColor ink = ui.theme.color(Theme::ink);
        for (QMenu* menu : {&before, &after, popup->menu()}) {
            menu->ensurePolished();
            EXPECT_EQ(menu->palette().color(QPalette::Window), fill);
            EXPECT_EQ(menu->palette().color(QPalette::Text), ink);
            EXPECT_EQ(menu->palette().color(QPalette::Highlight), ui.theme.color(ui.theme.accentColors().base));
            EXPECT_EQ(menu->font().family(), Fonts::family());
        }
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), fill);
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), ink);
        EXPECT_EQ(QToolTip::font().family(), Fonts::family());

        // What the menu shows: its fill inside the edge, and its text in ink.
        after.addAction(QStringLiteral("Wide enough to find its ink"));
        after.popup(QPoint(0, 0));
        const QImage shown = after.grab().toImage();
        after.close();
        EXPECT_EQ(shown.pixelColor(shown.width() - 3, shown.height() / 2).rgb(), fill.rgb());
        const std::set<QRgb> inks = inksOf(shown);
        EXPECT_TRUE(inks.count(ink.rgb() & 0xFFFFFF)) << "no text in the theme's ink";
    }
}

TEST_F(AppStyleTest, TheHighlightFollowsTheAccent)
{
    test::UiTheme ui(Appearance::dark);
    const AppStyle style(ui.theme);
    QWidget owner;
    QMenu menu(&owner);
    menu.ensurePolished();
    ui.accent.set(QStringLiteral("Teal"));
    EXPECT_EQ(menu.palette().color(QPalette::Highlight), ui.theme.color(ui.theme.accentColors().base));
    EXPECT_EQ(menu.palette().color(QPalette::Highlight), QColor(0x3FB3CC));
}

// A scroll bar is a rounded handle in the theme's track colour on nothing:
// no arrows, no groove of its own, as thick as the theme's bars.
TEST_F(AppStyleTest, ScrollBarsAreAHandleInTheThemesColour)
{
    test::UiTheme ui(Appearance::light);
    const AppStyle style(ui.theme);
    QWidget backdrop;
    backdrop.resize(40, 200);
    backdrop.setAutoFillBackground(true);
    QPalette plain = backdrop.palette();
    plain.setColor(QPalette::Window, Qt::magenta);
    backdrop.setPalette(plain);
    QScrollBar bar(Qt::Vertical, &backdrop);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.setGeometry(0, 0, bar.sizeHint().width(), 200);
    EXPECT_EQ(bar.sizeHint().width(), AppStyle::scrollBarExtent);

    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.pageStep = bar.pageStep();
    option.sliderPosition = 0;
    for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_TRUE(bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar).isEmpty());
    const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    // A quarter of the track, the page's share of everything.
    EXPECT_NEAR(handle.height(), (200 - 4) / 4, 1);

    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        ui.theme.setAppearance(appearance);
        const QImage shown = backdrop.grab().toImage();
        EXPECT_EQ(shown.pixelColor(handle.center()).rgb(), ui.theme.color(Theme::track).rgb());
        // Below the handle the backdrop shows through.
        EXPECT_EQ(shown.pixelColor(handle.center().x(), 150).rgb(), QColor(Qt::magenta).rgb());
    }
}

// When it goes, the application has its own style again and menus their
// own colours.
TEST_F(AppStyleTest, GoingGivesTheApplicationItsStyleBack)
{
    const QString before = QApplication::style()->name();
    {
        test::UiTheme ui(Appearance::dark);
        const AppStyle style(ui.theme);
        EXPECT_NE(qobject_cast<QProxyStyle*>(QApplication::style()), nullptr);
    }
    EXPECT_EQ(qobject_cast<QProxyStyle*>(QApplication::style()), nullptr);
    EXPECT_EQ(QApplication::style()->name(), before);
    QWidget owner;
    QMenu menu(&owner);
    menu.ensurePolished();
    EXPECT_EQ(menu.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

// The range menu marks the range shown in the menu's ink, also after the
// appearance changes under it.
TEST_F(AppStyleTest, TheRangeMenusMarkFollowsTheAppearance)
{
    test::UiTheme ui(Appearance::light);
    const AppStyle style(ui.theme);
    QWidget owner;
    RangeMenu range(ui.theme, &owner);
    range.setRange(CountRange::today(), Calendar::current());
    // Whether the mark is drawn, and all in `ink`.
    const auto markedIn = [&](const QColor& ink) {
        QImage mark;
        for (QAction* action : range.popup()->menu()->actions()) {
            if (!action->icon().isNull())
                mark = action->icon().pixmap(QSize(24, 24)).toImage();
        }
        int strong = 0;
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 0; x < mark.width(); ++x) {
                const QColor pixel = mark.pixelColor(x, y);
                if (pixel.alpha() < 160)
                    continue;
                ++strong;
                if (std::abs(pixel.red() - ink.red()) > 3 || std::abs(pixel.blue() - ink.blue()) > 3)
                    return false;
            }
        }
        return strong > 10;
    };
    EXPECT_TRUE(markedIn(ui.theme.color(Theme::ink)));
    range.popup()->menu()->ensurePolished();
    ui.theme.setAppearance(Appearance::dark);
    EXPECT_TRUE(markedIn(ui.theme.color(Theme::ink)));
    EXPECT_EQ(range.popup()->menu()->palette().color(QPalette::Text), ui.theme.color(Theme::ink));
}

} // namespace
} // namespace quarn
