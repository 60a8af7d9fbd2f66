// Renders every container, row, label, control state and symbol of the
// theme, in light and dark, to PNG files in the build folder's
// "screenshots" folder, for people to look at. The test checks only that
// everything paints and the files are written.

#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNCheck.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Symbols.h"

#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Kind = QNButtonStyle::Kind;

// A plain surface in a palette colour.
class Surface : public QWidget {
public:
    Surface(Theme& theme, DynamicColor color)
        : m_theme(theme)
        , m_color(color)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_theme.color(m_color)); }

private:
    Theme& m_theme;
    DynamicColor m_color;
};

// Draws every symbol with its name beneath.
class SymbolSheet : public QWidget {
public:
    explicit SymbolSheet(Theme& theme)
        : m_theme(theme)
    {
        setFixedSize(columns * cell, static_cast<int>((Symbols::table().size() + columns - 1) / columns) * cell);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_theme.color(Theme::card));
        painter.setFont(Fonts::system(9));
        int index = 0;
        for (const Symbols::Entry& entry : Symbols::table()) {
            const int x = (index % columns) * cell;
            const int y = (index / columns) * cell;
            const double side = Symbols::side(18);
            Symbols::paint(
                painter, entry.name, QRectF(x + (cell - side) / 2.0, y + 14, side, side), m_theme.color(Theme::ink));
            painter.setPen(m_theme.color(Theme::secondary));
            painter.drawText(QRect(x, y + 44, cell, 20), Qt::AlignCenter,
                QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size())));
            ++index;
        }
    }

private:
    static constexpr int columns = 7;
    static constexpr int cell = 136;
    Theme& m_theme;
};

class GalleryTest : public test::WidgetTest {
protected:
    // Renders at twice the resolution too, to look at the details.
    static void save(QWidget& widget, const QString& name)
    {
        EXPECT_FALSE(test::saveScreenshot(&widget, name).isEmpty());
        QImage sharp(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        sharp.setDevicePixelRatio(2.0);
        sharp.fill(Qt::transparent);
        widget.render(&sharp);
        const QString path = test::screenshotFolder() + "/" + name + "@2x.png";
        EXPECT_TRUE(sharp.save(path));
    }
};

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::normal:
        return "normal";
    case Kind::primary:
        return "primary";
    case Kind::ghost:
        return "ghost";
    case Kind::danger:
        return "danger";
    }
    return {};
}

void buildControls(Theme& theme, QVBoxLayout* page, std::deque<std::unique_ptr<test::UiTheme>>& accentThemes)
{
    page->addWidget(new QNSec(theme, "Buttons: at rest, under the pointer, pressed, disabled"));
    auto* buttons = new QNGroup(theme);
    bool first = true;
    for (bool large : {false, true}) {
        for (Kind kind : {Kind::normal, Kind::primary, Kind::ghost, Kind::danger}) {
            auto* row = new QNRow(theme, first);
            first = false;
            row->addWidget(new QNLabel(theme, kindName(kind), large ? QString("large") : QString("regular")));
            const QNButtonStyle style{kind, large};
            auto* rest = new QNButton(theme, "Open", style);
            auto* hovered = new QNButton(theme, "Open", style);
            auto* pressed = new QNButton(theme, "Open", style);
            auto* disabled = new QNButton(theme, "Open", style);
            disabled->setEnabled(false);
            for (QNButton* button : {rest, hovered, pressed, disabled})
                row->addWidget(button);
            test::hover(hovered);
            test::hover(pressed);
            test::press(pressed, test::centreOf(pressed));
            buttons->addWidget(row);
        }
    }
    auto* symbolRow = new QNRow(theme);
    auto* newRule = new QNButton(theme, "New rule", {Kind::primary, true, true});
    newRule->setSymbol("plus");
    auto* sidebar = new QNButton(theme, QString(), {Kind::ghost, true});
    sidebar->setSymbol("sidebar.left", 13, QFont::Normal);
    auto* external = new QNButton(theme, "Website", {Kind::normal});
    external->setSymbol("arrow.up.right", 8);
    auto* cut = new QNButton(theme, "A label far too long for the room it is given");
    cut->setMaximumWidth(150);
    for (QWidget* widget : std::initializer_list<QWidget*>{newRule, sidebar, external, cut})
        symbolRow->addWidget(widget);
    buttons->addWidget(symbolRow);
    page->addWidget(buttons);

    page->addSpacing(18);
    page->addWidget(new QNSec(theme, "Accents (primary button, switch, check box)"));
    auto* accents = new QNGroup(theme);
    auto* accentRow = new QNRow(theme, true);
    for (const AccentSwatch& swatch : accentSwatches) {
        auto& own = *accentThemes.emplace_back(std::make_unique<test::UiTheme>(theme.appearance()));
        own.accent.set(QString::fromUtf8(swatch.name.data(), static_cast<int>(swatch.name.size())));
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        stack->addWidget(
            new QNButton(own.theme, QString::fromUtf8(swatch.name.data(), int(swatch.name.size())), {Kind::primary}), 0,
            Qt::AlignLeft);
        auto* on = new QNSwitch(own.theme);
        on->setChecked(true);
        auto* check = new QNCheck(own.theme, "On");
        check->setChecked(true);
        stack->addWidget(on);
        stack->addWidget(check);
        own.advance(200ms);
        accentRow->addWidget(column);
    }
    accents->addWidget(accentRow);
    page->addWidget(accents);

    page->addSpacing(18);
    page->addWidget(new QNSec(theme, "Switches and check boxes"));
    auto* toggles = new QNGroup(theme);
    auto addSwitch = [&](const QString& title, bool on, bool hover, bool enabled, bool isFirst) {
        auto* row = new QNRow(theme, isFirst);
        row->addWidget(new QNLabel(theme, title), 1);
        auto* control = new QNSwitch(theme);
        control->setChecked(on);
        control->setEnabled(enabled);
        row->addWidget(control);
        if (hover) {
            control->resize(control->sizeHint());
            test::hover(control, control->capsuleRect().toAlignedRect().center());
        }
        toggles->addWidget(row);
    };
    addSwitch("Switch off", false, false, true, true);
    addSwitch("Switch on", true, false, true, false);
    addSwitch("Switch off, under the pointer", false, true, true, false);
    addSwitch("Switch on, under the pointer", true, true, true, false);
    addSwitch("Switch on, disabled", true, false, false, false);
    auto* labelled = new QNRow(theme);
    labelled->addWidget(new QNSwitch(theme, "Switch with its own label"));
    toggles->addWidget(labelled);
    auto* checks = new QNRow(theme);
    auto* checkOff = new QNCheck(theme, "Include the log");
    auto* checkOn = new QNCheck(theme, "Full links");
    checkOn->setChecked(true);
    checks->addWidget(checkOff);
    checks->addWidget(checkOn);
    toggles->addWidget(checks);
    page->addWidget(toggles);
}

void buildContainers(Theme& theme, QVBoxLayout* page)
{
    page->addWidget(new QNSec(theme, "Rows and labels"));
    auto* group = new QNGroup(theme);
    auto* first = new QNRow(theme, true);
    first->addWidget(new QNLabel(theme, "A first row under the pointer: no divider, highlight within the corners"));
    new QNHoverRow(theme, first, 0);
    test::hover(first);
    group->addWidget(first);
    auto* withSub = new QNRow(theme);
    withSub->addWidget(new QNLabel(theme, "Title with a second line",
                           QString("A second line long enough that it has to end in an ellipsis, however wide "
                                   "the window is made, because it goes on and on")),
        1);
    withSub->addWidget(new QNButton(theme, "Change"));
    group->addWidget(withSub);
    auto* wrapping = new QNRow(theme);
    wrapping->addWidget(new QNLabel(theme,
        "A title that is long enough to wrap onto a second line when the card is as narrow as this one is, "
        "which makes the row taller than 44 points"));
    group->addWidget(wrapping);
    auto* hovered = new QNRow(theme);
    hovered->addWidget(new QNLabel(theme, "A row with a hover highlight, the pointer elsewhere"));
    new QNHoverRow(theme, hovered, 0);
    group->addWidget(hovered);
    auto* dots = new QNRow(theme);
    dots->addWidget(new QNDot(theme, Theme::green, 8, Theme::greenTint));
    dots->addWidget(new QNDot(theme, Theme::amber, 8, Theme::amberHalo));
    for (const DynamicColor& color : Theme::profileColors)
        dots->addWidget(new QNDot(theme, color, 8));
    dots->addWidget(new QNDot(theme, Theme::faint, 8));
    dots->addWidget(new QNLabel(theme, "Dots: with halo, profile colours, faint"), 1);
    group->addWidget(dots);
    auto* tall = new QNRow(theme, false, 52);
    tall->addWidget(new QNLabel(theme, "A 52-point row", QString("as the Updates section uses")));
    group->addWidget(tall);
    page->addWidget(group);
    page->addWidget(new QNNote(theme,
        "A note under a card wraps onto as many lines as it needs and pushes what follows down. "
        "Its colour is the caller’s: this one is secondary.",
        Theme::secondary));

    page->addSpacing(18);
    page->addWidget(new QNSec(theme, "A padded card with rounded hover rows"));
    auto* padded = new QNGroup(theme, 6);
    for (int i = 0; i < 3; ++i) {
        auto* row = new QNRow(theme, true, 36, 10);
        row->addWidget(new QNLabel(theme, QString("Recent link %1").arg(i + 1), QString("example.com · Safari")));
        auto* highlight = new QNHoverRow(theme, row, 7);
        if (i == 1)
            test::hover(row);
        Q_UNUSED(highlight);
        padded->addWidget(row);
    }
    page->addWidget(padded);
    page->addWidget(new QNNote(theme, "An amber note.", Theme::amberText));
}

TEST_F(GalleryTest, RendersEveryPieceInLightAndDark)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        test::UiTheme ui(appearance);
        std::deque<std::unique_ptr<test::UiTheme>> accentThemes;

        Surface window(ui.theme, Theme::page);
        auto* columns = new QHBoxLayout(&window);
        columns->setContentsMargins(24, 24, 24, 24);
        columns->setSpacing(24);
        auto* left = new QVBoxLayout;
        left->setSpacing(0);
        auto* right = new QVBoxLayout;
        right->setSpacing(0);
        columns->addLayout(left, 3);
        columns->addLayout(right, 2);
        buildControls(ui.theme, left, accentThemes);
        left->addStretch();
        buildContainers(ui.theme, right);
        right->addStretch();
        window.resize(1180, 900);
        window.show();
        window.resize(window.sizeHint().expandedTo(QSize(1180, 0)));
        ui.advance(200ms);
        save(window, "theme-gallery-" + suffix);

        Surface sheetWindow(ui.theme, Theme::window);
        auto* sheetLayout = new QVBoxLayout(&sheetWindow);
        sheetLayout->setContentsMargins(24, 24, 24, 24);
        auto* sheetGroup = new QNGroup(ui.theme, 8);
        sheetGroup->addWidget(new SymbolSheet(ui.theme));
        sheetLayout->addWidget(sheetGroup);
        sheetWindow.show();
        sheetWindow.resize(sheetWindow.sizeHint());
        save(sheetWindow, "theme-symbols-" + suffix);

        for (const char* name : {"theme-gallery-", "theme-symbols-"})
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
    }
}

} // namespace
} // namespace quarn
