// Renders every container, row, label, control state and symbol of the
// theme, in light and dark, to PNG files in the build folder's
// "screenshots" folder, for people to look at. The test checks only that
// everything paints and the files are written.

#include "app/AppModel.h"
#include "platform/DesktopSession.h"
#include "platform/MainBundle.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxApps.h"
#include "support/KeyboardCheck.h"
#include "support/ModelHarness.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/AppChooser.h"
#include "ui/BrowsersPageFixture.h"
#include "ui/GeneralPageFixture.h"
#include "ui/MenuWindowFixture.h"
#include "ui/OnboardingFixture.h"
#include "ui/QtFilePanels.h"
#include "ui/RulesPageFixture.h"
#include "ui/menubar/MenuBarView.h"
#include "ui/menubar/MenuWindow.h"
#include "ui/menubar/RecentRow.h"
#include "ui/move/MoveWindow.h"
#include "ui/onboarding/MenuBarDemoView.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingPages.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/StarterViews.h"
#include "ui/pages/BrowsersPage.h"
#include "ui/pages/GeneralPage.h"
#include "ui/pages/ImportSheet.h"
#include "ui/pages/MenuBarPage.h"
#include "ui/pages/MenuPreview.h"
#include "ui/pages/PickerOrderList.h"
#include "ui/pages/PickerPage.h"
#include "ui/pages/PickerPreview.h"
#include "ui/pages/ReportSheet.h"
#include "ui/pages/Sheet.h"
#include "ui/pages/TwoColumns.h"
#include "ui/pages/UpdatesSection.h"
#include "ui/picker/PickerController.h"
#include "ui/picker/PickerControls.h"
#include "ui/picker/PickerEntries.h"
#include "ui/picker/PickerView.h"
#include "ui/rules/FallbackInspector.h"
#include "ui/rules/FallbackPicker.h"
#include "ui/rules/FlowChartView.h"
#include "ui/rules/Inspector.h"
#include "ui/rules/MatchSection.h"
#include "ui/rules/OpenInSection.h"
#include "ui/rules/RuleInspector.h"
#include "ui/rules/RulesHeader.h"
#include "ui/rules/RulesPage.h"
#include "ui/rules/TrySection.h"
#include "ui/settings/FramelessWindow.h"
#include "ui/settings/PageChrome.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/Sidebar.h"
#include "ui/theme/AccentPicker.h"
#include "ui/theme/AppStyle.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/KeyboardFocus.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNCheck.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/SmallControls.h"
#include "ui/theme/Symbols.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <tuple>

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Kind = QNButtonStyle::Kind;

// Where this machine's icon theme lies, taken before a throwaway machine
// points the data folders elsewhere.
const std::string systemDataDirs = [] {
    // Read once, when the file's statics are set up and before any test changes the environment.
    // An unset or empty variable falls back to the two usual shared data folders, so the host's
    // icon themes can still be listed.
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    return dirs && *dirs ? std::string(dirs) : std::string("/usr/local/share:/usr/share");
}();

// The theme the gallery draws with, and what Qt draws itself (menus,
// tooltips, scroll bars) in its look, as the program has them.
struct GalleryTheme : test::UiTheme {
    // Light unless told otherwise. The base test::UiTheme takes the appearance and gives the theme
    // that every widget of a scene is built on.
    explicit GalleryTheme(Appearance appearance = Appearance::light)
        : UiTheme(appearance)
    {
    }

    // Declared after the base, so it is built from a theme that already exists, and it lives
    // exactly as long as the scene's GalleryTheme.
    AppStyle look{theme};
};

// A plain surface in a palette colour.
class Surface : public QWidget {
public:
    // Keeps a reference, so the theme must outlive the surface. The colour is kept as a palette
    // entry and resolved only when painting.
    Surface(Theme& theme, DynamicColor color)
        : m_theme(theme)
        , m_color(color)
    {
    }

protected:
    // Fills the whole widget on each paint with whatever the theme gives for the entry at that
    // moment, so nothing else needs to paint a background behind the pieces laid on it.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_theme.color(m_color)); }

private:
    Theme& m_theme;
    DynamicColor m_color;
};

// Draws every symbol with its name beneath.
class SymbolSheet : public QWidget {
public:
    // Sized once from the symbol table, using a rounded-up division for the rows: 15 symbols in 7
    // columns give (15 + 6) / 7 = 3 rows, 3 × 136 = 408 pixels tall.
    explicit SymbolSheet(Theme& theme)
        : m_theme(theme)
    {
        setFixedSize(columns * cell, static_cast<int>((Symbols::table().size() + columns - 1) / columns) * cell);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The card colour lies under every cell, so the symbols and their names read as they would
        // inside a group.
        painter.fillRect(rect(), m_theme.color(Theme::card));
        painter.setFont(Fonts::system(9));
        int index = 0;
        for (const Symbols::Entry& entry : Symbols::table()) {
            // Cells run left to right, then down: index 9 sits in column 9 % 7 = 2 and row 9 / 7 =
            // 1, at x 272, y 136.
            const int x = (index % columns) * cell;
            const int y = (index / columns) * cell;
            const double side = Symbols::side(18);
            // The symbol's square is centred across its cell and starts 14 pixels below the cell's
            // top. Its name goes in a 20-high band 44 pixels down.
            Symbols::paint(
                painter, entry.name, QRectF(x + (cell - side) / 2.0, y + 14, side, side), m_theme.color(Theme::ink));
            painter.setPen(m_theme.color(Theme::secondary));
            // The name's data and size are passed together, so the text ends at the recorded
            // length rather than at a terminating null.
            painter.drawText(QRect(x, y + 44, cell, 20), Qt::AlignCenter,
                QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size())));
            ++index;
        }
    }

private:
    // Together with `cell` this makes the sheet 7 × 136 = 952 pixels wide, whatever the number of
    // symbols.
    static constexpr int columns = 7;
    static constexpr int cell = 136;
    Theme& m_theme;
};

// Adds only the saving helpers. Each test builds its own themes, models and windows and lets them
// go at the end of each loop turn.
class GalleryTest : public test::WidgetTest {
protected:
    // Renders at twice the resolution too, to look at the details.
    static void save(QWidget& widget, const QString& name)
    {
        // test::saveScreenshot gives back a path; an empty one means nothing was written at the
        // ordinary size.
        EXPECT_FALSE(test::saveScreenshot(&widget, name).isEmpty());
        // Twice the widget's size at a device pixel ratio of 2. The widget paints in its own
        // coordinates at double density, so a 300 × 200 widget gives a 600 × 400 file.
        QImage sharp(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        sharp.setDevicePixelRatio(2.0);
        // A new QImage's pixels are not defined, so it is cleared first. Parts the widget leaves
        // unpainted stay transparent in the file.
        sharp.fill(Qt::transparent);
        widget.render(&sharp);
        // The double-density copy sits beside the ordinary one, under the same name with "@2x"
        // added.
        const QString path = test::screenshotFolder() + "/" + name + "@2x.png";
        EXPECT_TRUE(sharp.save(path));
    }

    // The inspector of `selection` alone, as wide as it stands beside the
    // chart and just tall enough for a rule's sections, saved as `name`.
    static void saveInspector(GalleryTheme& ui, AppModel& model, const ChartSelection& selection,
        const LinkCounts::Table& counts, const QString& name)
    {
        // The window paints the page colour itself, so the inspector is seen against the
        // background it has on the Rules page.
        Surface window(ui.theme, Theme::page);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The inspector is built for the model alone. What it shows comes from setValues, with the
        // period label passed as text.
        auto* inspector = new Inspector(ui.theme, model);
        layout->addWidget(inspector);
        inspector->setValues(selection, counts, "in the last 7 days");
        // Very tall at first, so no section is squeezed while the layouts settle. The real height
        // is measured once they have.
        window.resize(360, 1700);
        window.show();
        // Moves the test theme's time on by a second before measuring, so nothing is caught part
        // way through a change.
        ui.advance(1s);
        // Two passes, because a wrapped text only takes its height in the second layout pass.
        for (int pass = 0; pass < 2; ++pass)
            QApplication::processEvents();
        // Only a rule's selection has a RuleInspector. A destination or the fallback gets a fixed
        // 520-pixel height instead.
        if (RuleInspector* rule = inspector->ruleInspector()) {
            // The sections' bottom edge in window coordinates, plus 24 for a margin: sections
            // ending at 1180 make the window 1204 tall.
            const int bottom = rule->sections()->mapTo(&window, QPoint(0, rule->sections()->height())).y();
            window.resize(360, bottom + 24);
        } else {
            window.resize(360, 520);
        }
        // The new height is laid out before the shot, with the same two passes as before.
        for (int pass = 0; pass < 2; ++pass)
            QApplication::processEvents();
        save(window, name);
    }

    // A window that shows what lies behind it, or is cut to a shape (its
    // mask), drawn over `backdrop` as the desktop would show it.
    static void saveOnBackdrop(QWidget& widget, const QColor& backdrop, const QString& name)
    {
        // Saved once at the ordinary density and once at double; ratio 2 doubles the image and
        // adds "@2x" to the name.
        for (const int ratio : {1, 2}) {
            QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            // The image starts as the backdrop colour. Whatever the widget leaves transparent, or
            // cuts away with its mask, then shows that colour.
            image.fill(backdrop);
            QPainter painter(&image);
            // Painting is limited to the mask where one is set, and to the whole widget otherwise.
            // DrawChildren without DrawWindowBackground leaves the backdrop wherever the widget
            // paints nothing itself.
            widget.render(&painter, QPoint(), widget.mask().isEmpty() ? QRegion(widget.rect()) : widget.mask(),
                QWidget::DrawChildren);
            painter.end();
            const QString path
                = test::screenshotFolder() + "/" + name + (ratio == 2 ? QStringLiteral("@2x") : QString()) + ".png";
            EXPECT_TRUE(image.save(path));
        }
    }
};

// Gives each button kind the label of its row in the gallery.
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
    // Reached only for a value outside the four kinds, which then gets an empty label.
    return {};
}

// Lays out the buttons, the accent samples, and the switch and check box states on `page`. Each
// accent sample gets a theme of its own, pushed to `accentThemes` so the caller keeps it alive
// while its widgets show.
void buildControls(Theme& theme, QVBoxLayout* page, std::deque<std::unique_ptr<test::UiTheme>>& accentThemes)
{
    page->addWidget(new QNSec(theme, "Buttons: at rest, under the pointer, pressed, disabled"));
    auto* buttons = new QNGroup(theme);
    // Only the first of the eight button rows is flagged as its group's first row.
    bool first = true;
    // Two sizes times four kinds give eight rows, each holding one button per state.
    for (bool large : {false, true}) {
        for (Kind kind : {Kind::normal, Kind::primary, Kind::ghost, Kind::danger}) {
            auto* row = new QNRow(theme, first);
            first = false;
            row->addWidget(new QNLabel(theme, kindName(kind), large ? QString("large") : QString("regular")));
            // The same style serves all four buttons of a row, so they differ only in their state.
            const QNButtonStyle style{kind, large};
            auto* rest = new QNButton(theme, "Open", style);
            auto* hovered = new QNButton(theme, "Open", style);
            auto* pressed = new QNButton(theme, "Open", style);
            auto* disabled = new QNButton(theme, "Open", style);
            disabled->setEnabled(false);
            for (QNButton* button : {rest, hovered, pressed, disabled})
                row->addWidget(button);
            // Both the hovered and the pressed button get the pointer. Only the second is then
            // pressed at its centre, so it shows the pressed look on top of hover.
            test::hover(hovered);
            test::hover(pressed);
            test::press(pressed, test::centreOf(pressed));
            buttons->addWidget(row);
        }
    }
    // One more row, for buttons with symbols and for a label too long for its button.
    auto* symbolRow = new QNRow(theme);
    auto* newRule = new QNButton(theme, "New rule", {Kind::primary, true, true});
    newRule->setSymbol("plus");
    auto* sidebar = new QNButton(theme, QString(), {Kind::ghost, true});
    sidebar->setSymbol("sidebar.left", 13, QFont::Normal);
    auto* external = new QNButton(theme, "Website", {Kind::normal});
    external->setSymbol("arrow.up.right", 8);
    // Capped at 150 wide, so its label has to be cut short.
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
    // One column per accent swatch, each showing the same three controls in that accent.
    for (const AccentSwatch& swatch : accentSwatches) {
        // The accent is set on a theme, not on a widget, so each swatch needs a test theme of its
        // own. emplace_back returns the new pointer, which is dereferenced at once.
        auto& own = *accentThemes.emplace_back(std::make_unique<test::UiTheme>(theme.appearance()));
        // The swatch's name both sets the accent and labels the button.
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
        // These controls follow their own theme, so its time is moved on separately. Advancing the
        // gallery's theme would not reach them.
        own.advance(200ms);
        accentRow->addWidget(column);
    }
    accents->addWidget(accentRow);
    page->addWidget(accents);

    page->addSpacing(18);
    page->addWidget(new QNSec(theme, "Switches and check boxes"));
    auto* toggles = new QNGroup(theme);
    // Adds one switch row. `isFirst` marks the group's first row, and `hover` puts the pointer
    // over the switch's capsule.
    auto addSwitch = [&](const QString& title, bool on, bool hover, bool enabled, bool isFirst) {
        auto* row = new QNRow(theme, isFirst);
        row->addWidget(new QNLabel(theme, title), 1);
        auto* control = new QNSwitch(theme);
        control->setChecked(on);
        control->setEnabled(enabled);
        row->addWidget(control);
        if (hover) {
            // Given its size hint first, since the capsule's rectangle depends on the control's
            // size and the row has not laid it out yet.
            control->resize(control->sizeHint());
            test::hover(control, control->capsuleRect().toAlignedRect().center());
        }
        toggles->addWidget(row);
    };
    // Five states: off, on, each of those under the pointer, and on but disabled. Only the first
    // row is the group's first.
    addSwitch("Switch off", false, false, true, true);
    addSwitch("Switch on", true, false, true, false);
    addSwitch("Switch off, under the pointer", false, true, true, false);
    addSwitch("Switch on, under the pointer", true, true, true, false);
    addSwitch("Switch on, disabled", true, false, false, false);
    // A switch that carries its own label, rather than a QNLabel beside it.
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

// Lays out on `page` rows and labels in their states, dots, a taller row, notes, and a padded card
// with rounded hover rows.
void buildContainers(Theme& theme, QVBoxLayout* page)
{
    page->addWidget(new QNSec(theme, "Rows and labels"));
    auto* group = new QNGroup(theme);
    auto* first = new QNRow(theme, true);
    first->addWidget(new QNLabel(theme, "A first row under the pointer: no divider, highlight within the corners"));
    // The highlight is attached to the row it is given; the returned pointer is not needed
    // afterwards.
    new QNHoverRow(theme, first, 0);
    // The pointer is on the first row, so the shot shows its highlight.
    test::hover(first);
    group->addWidget(first);
    auto* withSub = new QNRow(theme);
    // The stretch factor 1 gives the label the row's spare width and leaves the button at its own
    // size.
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
    // Has a highlight like the first row, but the pointer is elsewhere, so it shows the resting
    // state.
    auto* hovered = new QNRow(theme);
    hovered->addWidget(new QNLabel(theme, "A row with a hover highlight, the pointer elsewhere"));
    new QNHoverRow(theme, hovered, 0);
    group->addWidget(hovered);
    auto* dots = new QNRow(theme);
    // The two dots with a halo take a second colour as the last argument; the profile colours and
    // the faint dot have none.
    dots->addWidget(new QNDot(theme, Theme::green, 8, Theme::greenTint));
    dots->addWidget(new QNDot(theme, Theme::amber, 8, Theme::amberHalo));
    // One dot for each of the theme's profile colours, in their order.
    for (const DynamicColor& color : Theme::profileColors)
        dots->addWidget(new QNDot(theme, color, 8));
    dots->addWidget(new QNDot(theme, Theme::faint, 8));
    dots->addWidget(new QNLabel(theme, "Dots: with halo, profile colours, faint"), 1);
    group->addWidget(dots);
    // The third argument is the row's height, 52 here, as the label says.
    auto* tall = new QNRow(theme, false, 52);
    tall->addWidget(new QNLabel(theme, "A 52-point row", QString("as the Updates section uses")));
    group->addWidget(tall);
    page->addWidget(group);
    // The last argument is the note's colour; this one passes the secondary colour.
    page->addWidget(new QNNote(theme,
        "A note under a card wraps onto as many lines as it needs and pushes what follows down. "
        "Its colour is the caller’s: this one is secondary.",
        Theme::secondary));

    page->addSpacing(18);
    page->addWidget(new QNSec(theme, "A padded card with rounded hover rows"));
    // A group with 6 of padding, so its rows can have rounded highlights inside it.
    auto* padded = new QNGroup(theme, 6);
    for (int i = 0; i < 3; ++i) {
        // Each row is 36 high, and all three are flagged as a first row.
        auto* row = new QNRow(theme, true, 36, 10);
        row->addWidget(new QNLabel(theme, QString("Recent link %1").arg(i + 1), QString("example.com · Safari")));
        auto* highlight = new QNHoverRow(theme, row, 7);
        // Only the middle row gets the pointer.
        if (i == 1)
            test::hover(row);
        // Kept only to be marked unused; the highlight needs no further handling here.
        Q_UNUSED(highlight);
        padded->addWidget(row);
    }
    page->addWidget(padded);
    page->addWidget(new QNNote(theme, "An amber note.", Theme::amberText));
}

// An app icon as bundles draw them: artwork inside a transparent margin.
void writeIcon(const std::filesystem::path& path, QColor top, QColor bottom, const QString& letter)
{
    // Creates the folders the icon goes into, so the save below has somewhere to write.
    std::filesystem::create_directories(path.parent_path());
    // A 256-square canvas. The artwork is a 208-square rounded tile starting 24 pixels in, which
    // leaves a transparent 24-pixel margin all round (24 + 208 + 24 = 256).
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from the tile's top edge at 24 to its bottom at 232, so `top` and `bottom`
    // colour exactly the tile's two edges.
    QLinearGradient gradient(0, 24, 0, 232);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(24, 24, 208, 208), 48, 48);
    painter.setPen(Qt::white);
    // A large bold letter centred in the tile, so each app's icon is told apart by its initial.
    painter.setFont(Fonts::system(120, QFont::Bold));
    painter.drawText(QRectF(24, 24, 208, 208), Qt::AlignCenter, letter);
    // The painter is ended before saving, so everything drawn is in the image when it is written.
    painter.end();
    // Saved as PNG; the result of the save is not checked here.
    image.save(QString::fromStdString(path.string()), "PNG");
}

// Lays out pop-up menus, app tiles and labels, tags, key caps, text fields and the accent chooser
// on `page`. The tiles need `model` for their apps, and the chooser reads its choice from
// `defaults`.
void buildMenusAndTiles(Theme& theme, AppModel& model, UserDefaults& defaults, QVBoxLayout* page)
{
    page->addWidget(new QNSec(theme, "Pop-up menus: compact, at least 150 wide, large, under the pointer, fields"));
    auto* popups = new QNGroup(theme);
    auto* compact = new QNRow(theme, true);
    // As the section's title lists them, the options give none, a least width of 150 pixels, and
    // the large look.
    auto* plain = new QNPopup(theme, "Safari", {});
    auto* wide = new QNPopup(theme, "Work", {150.0});
    auto* large = new QNPopup(theme, "Every day", {std::nullopt, false, true});
    auto* hovered = new QNPopup(theme, "Ask", {});
    for (QNPopup* popup : {plain, wide, large, hovered}) {
        // Every pop-up gets one item, so each has a menu behind it.
        popup->menu()->addAction("An item");
        compact->addWidget(popup);
    }
    // The fourth pop-up gets the pointer.
    test::hover(hovered);
    popups->addWidget(compact);
    auto* fieldRow = new QNRow(theme);
    fieldRow->addWidget(new QNLabel(theme, "Opens in"));
    // This option set makes a field that fills the row; its label is a widget, set just below.
    auto* field = new QNPopup(theme, QString(), {std::nullopt, true});
    // The field shows an app's icon and name through a QNAppLabel at 16, instead of plain text.
    field->setLabelWidget(new QNAppLabel(theme, model, "com.example.red", std::nullopt, 16));
    fieldRow->addWidget(field, 1);
    popups->addWidget(fieldRow);
    auto* narrowRow = new QNRow(theme);
    narrowRow->addWidget(new QNLabel(theme, "A field too narrow for its label"), 1);
    // Held at 180 pixels, so its label does not fit.
    auto* narrow = new QNPopup(theme, "A profile with a name far too long to fit", {std::nullopt, true});
    narrow->setFixedWidth(180);
    narrowRow->addWidget(narrow);
    popups->addWidget(narrowRow);
    page->addWidget(popups);

    page->addSpacing(18);
    page->addWidget(new QNSec(theme, "App tiles: any app, everything else, missing, own PNG, own SVG, generic icon"));
    auto* tiles = new QNGroup(theme);
    // In the order of the section's title: any app, everything else, an app not installed, one
    // with a PNG icon, one with an SVG icon, and one with no icon file.
    const std::vector<std::string> ids{
        "*", "quarn.everything-else", "com.example.gone", "com.example.red", "com.example.vector", "com.example.plain"};
    bool first = true;
    // One row per size, with every tile at that size: four rows of six tiles.
    for (double size : {16.0, 20.0, 28.0, 40.0}) {
        auto* row = new QNRow(theme, first);
        first = false;
        row->addWidget(new QNLabel(theme, QString::number(size)));
        for (const std::string& id : ids)
            row->addWidget(new AppTile(theme, model, id, size));
        tiles->addWidget(row);
    }
    auto* labels = new QNRow(theme);
    // These labels pick their app's name themselves; the last one passes its own text instead.
    for (const std::string& id : {std::string("*"), std::string("com.example.red"), std::string("com.example.gone")})
        labels->addWidget(new QNAppLabel(theme, model, id, std::nullopt, 20));
    labels->addWidget(new QNAppLabel(theme, model, "quarn.everything-else", QString("Everything else"), 16));
    tiles->addWidget(labels);
    page->addWidget(tiles);

    page->addSpacing(18);
    page->addWidget(new QNSec(theme, "Tags, key caps and text fields"));
    auto* small = new QNGroup(theme);
    auto* tagRow = new QNRow(theme, true);
    for (const char* text : {"example.com", "*.corp.example.org", "localhost"})
        tagRow->addWidget(new QNTag(theme, text, [] {}));
    small->addWidget(tagRow);
    auto* keyRow = new QNRow(theme);
    for (const char* text : {"⇧", "⌥", "K", "Shift", "Return"})
        keyRow->addWidget(new QNKey(theme, text));
    small->addWidget(keyRow);
    auto* fieldsRow = new QNRow(theme);
    // The arguments are the placeholder, the text size and an empty callback. The first field
    // stays empty, so its placeholder shows.
    fieldsRow->addWidget(new QNTextField(theme, "Paste a link to try", 13, [] {}), 1);
    auto* filled = new QNTextField(theme, "Domain", 12, [] {});
    // The second field holds text, so it shows filled rather than its placeholder.
    filled->setText("news.example.com");
    fieldsRow->addWidget(filled, 1);
    small->addWidget(fieldsRow);
    page->addWidget(small);

    page->addSpacing(18);
    page->addWidget(new QNSec(theme, "Accent chooser: Teal chosen, Pink under the pointer"));
    auto* accents = new QNGroup(theme);
    auto* pickerRow = new QNRow(theme, true);
    // Set before the picker is built, so it starts with Teal chosen.
    defaults.set("accent", "Teal");
    auto* picker = new AccentPicker(theme, defaults);
    pickerRow->addWidget(picker);
    accents->addWidget(pickerRow);
    page->addWidget(accents);
}

// A picker card over a state of its own, for the gallery.
PickerView* pickerCard(Theme& theme, AppModel& model, const std::vector<std::string>& links,
    std::optional<std::string> source, std::optional<int> ruleIndex, int selected, bool remember,
    std::vector<std::shared_ptr<PickerState>>& states)
{
    // Builds one URL and one completion for each link, in the same order, for the state to pair
    // them up.
    std::vector<Url> urls;
    std::vector<PickerState::Completion> callbacks;
    for (const std::string& link : links) {
        // The parse result is dereferenced unchecked, so every link given here must parse.
        urls.push_back(*Url::parse(link));
        // A completion that ignores its answer: nothing happens when the card is closed or a row
        // is chosen.
        callbacks.push_back([](std::optional<Target>, bool) {});
    }
    // The entries are the ones PickerController lists for the model, so each card shows the
    // machine's own rows.
    auto state = std::make_shared<PickerState>(
        model, urls, std::move(source), PickerController::entries(model), 1, callbacks, [](const std::string&) {});
    // Every card gets the same suggested target before its rule, selection and remember box are
    // set.
    state->setSuggested(Target{"com.google.Chrome", "Profile 1"});
    state->setRuleIndex(ruleIndex);
    state->setSelected(selected);
    state->setRemember(remember);
    // The caller keeps a copy too, so the state lives at least as long as the caller's vector.
    states.push_back(state);
    return new PickerView(theme, state, false);
}

TEST_F(GalleryTest, RendersEveryPieceInLightAndDark)
{
    // Every window is built anew for each appearance, so nothing drawn in one mode is reused in
    // the other.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        GalleryTheme ui(appearance);
        // Declared before the windows, so it is destroyed after them and the accent themes outlive
        // the widgets built on them.
        std::deque<std::unique_ptr<test::UiTheme>> accentThemes;

        Surface window(ui.theme, Theme::page);
        auto* columns = new QHBoxLayout(&window);
        columns->setContentsMargins(24, 24, 24, 24);
        columns->setSpacing(24);
        auto* left = new QVBoxLayout;
        left->setSpacing(0);
        auto* right = new QVBoxLayout;
        right->setSpacing(0);
        // The left column gets three parts of the spare width and the right column two.
        columns->addLayout(left, 3);
        columns->addLayout(right, 2);
        buildControls(ui.theme, left, accentThemes);
        left->addStretch();
        buildContainers(ui.theme, right);
        right->addStretch();
        // Shown at a fixed size first so the layouts run. The window is then fitted to its
        // content's height, never narrower than 1180.
        window.resize(1180, 900);
        window.show();
        window.resize(window.sizeHint().expandedTo(QSize(1180, 0)));
        // 200 ms on, so the switches, checks and hover highlights have finished moving.
        ui.advance(200ms);
        save(window, "theme-gallery-" + suffix);

        // The symbol sheet sits on the window colour rather than the page colour, inside a group
        // padded by 8.
        Surface sheetWindow(ui.theme, Theme::window);
        auto* sheetLayout = new QVBoxLayout(&sheetWindow);
        sheetLayout->setContentsMargins(24, 24, 24, 24);
        auto* sheetGroup = new QNGroup(ui.theme, 8);
        sheetGroup->addWidget(new SymbolSheet(ui.theme));
        sheetLayout->addWidget(sheetGroup);
        sheetWindow.show();
        // The sheet has a fixed size, so the size hint fits the window exactly round it.
        sheetWindow.resize(sheetWindow.sizeHint());
        save(sheetWindow, "theme-symbols-" + suffix);

        // A throwaway machine for the app tiles. The model is made only after its apps are in
        // place.
        test::ModelHarness harness;
        // The throwaway data folder is searched first and the host's after it, so named icons can
        // still come from the host's themes.
        harness.machine.setEnv("XDG_DATA_DIRS", harness.machine.dataDir().string() + ":" + systemDataDirs);
        // An app whose icon is a PNG file named in its bundle; the icon itself is drawn just
        // after.
        const auto red = harness.machine.makeApp(
            {.name = "Red", .identifier = "com.example.red", .displayName = "Red Browser", .iconFile = "Red"});
        writeIcon(red / "Contents/Resources/Red.png", QColor(0xF2, 0x6B, 0x5B), QColor(0xC2, 0x2F, 0x2F), "R");
        // An app whose icon file is an SVG, written below.
        const auto vector
            = harness.machine.makeApp({.name = "Vector", .identifier = "com.example.vector", .iconFile = "Vector.svg"});
        std::filesystem::create_directories(vector / "Contents/Resources");
        std::ofstream(vector / "Contents/Resources/Vector.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
               "<circle cx='32' cy='32' r='26' fill='#2A78D6'/><circle cx='32' cy='32' r='12' fill='white'/></svg>";
        // An app with no icon file at all.
        harness.machine.makeApp({.name = "Plain", .identifier = "com.example.plain"});
        // Made after the three apps exist, so the model finds them.
        const auto model = harness.makeModel();

        Surface controlsWindow(ui.theme, Theme::page);
        auto* controlsLayout = new QVBoxLayout(&controlsWindow);
        controlsLayout->setContentsMargins(24, 24, 24, 24);
        controlsLayout->setSpacing(0);
        // The accent chooser writes to the harness's defaults.
        buildMenusAndTiles(ui.theme, *model, harness.defaults, controlsLayout);
        controlsLayout->addStretch();
        controlsWindow.show();
        // Fitted to the content's height, never narrower than 760.
        controlsWindow.resize(controlsWindow.sizeHint().expandedTo(QSize(760, 0)));
        // The third swatch gets the pointer, after the window is shown so the swatches have their
        // places.
        test::hover(controlsWindow.findChild<AccentPicker*>()->swatches().at(2));
        // A full second on, so the swatch's hover has settled before the shot.
        ui.advance(1s);
        save(controlsWindow, "theme-controls-" + suffix);

        // The two-density save only expects success; here each ordinary file must also be on disk.
        for (const char* name : {"theme-gallery-", "theme-symbols-", "theme-controls-"})
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
    }
}

// The ring Tab puts round each kind of control, one control at a time, on a
// page's row and in the accent's colour.
TEST_F(GalleryTest, KeyboardFocusOnEachControl)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        GalleryTheme ui(appearance);
        test::ModelHarness harness;
        // Watches the theme's keyboard focus; ringed() names the widget that has the ring at that
        // moment.
        const KeyboardFocus focus(ui.theme);
        Surface window(ui.theme, Theme::page);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        auto* group = new QNGroup(ui.theme);
        column->addWidget(group);
        std::vector<std::pair<QNRow*, QWidget*>> rows;
        // Adds a titled row with one control. The first row added is the group's first.
        const auto add = [&](const QString& title, QWidget* control) {
            auto* row = new QNRow(ui.theme, rows.empty());
            row->addWidget(new QNLabel(ui.theme, title), 1);
            row->addWidget(control);
            group->addWidget(row);
            rows.emplace_back(row, control);
        };
        add("Button", new QNButton(ui.theme, "Make Default"));
        add("Main button", new QNButton(ui.theme, "Get started", {Kind::primary, true}));
        auto* on = new QNSwitch(ui.theme);
        on->setChecked(true);
        add("Switch", on);
        add("Check box", new QNCheck(ui.theme, "Include the log"));
        add("Pop-up", new QNPopup(ui.theme, "5 links"));
        auto* accents = new AccentPicker(ui.theme, harness.defaults);
        add("Accent swatch", accents);
        add("Text field", new QNTextField(ui.theme, "Add a domain", 13, {}));
        // The width is fixed at 560, and the height comes from the size hint once the window is
        // shown.
        window.resize(560, 0);
        window.show();
        window.resize(560, window.sizeHint().height());
        // The window must be active for key presses to reach it; the test stops if it never
        // becomes so.
        ASSERT_TRUE(test::activate(window));
        // One Tab in the window before the shots. The later focus changes are made directly, with
        // the Tab reason.
        test::keyInWindow(window, Qt::Key_Tab);
        ui.advance(1s);

        std::vector<QImage> shots;
        for (auto& [row, control] : rows) {
            // For the accent chooser the ring goes on its third swatch, not on the chooser itself.
            QWidget* target = control == accents ? accents->swatches().at(2) : control;
            target->setFocus(Qt::TabFocusReason);
            // The test stops if the ring is not on the control just focused, since a shot without
            // it would show nothing.
            ASSERT_EQ(focus.ringed(), target);
            // Each shot is the row alone, grabbed while its control holds the ring.
            shots.push_back(row->grab().toImage());
        }
        // The sheet is as wide as the first shot and as tall as that shot's height times the
        // number of shots. Every shot is placed at the first one's height, so seven rows of 44
        // would fill 308.
        QImage sheet(shots.front().width(), shots.front().height() * static_cast<int>(shots.size()),
            QImage::Format_ARGB32_Premultiplied);
        // Filled with the page colour under the rows.
        sheet.fill(ui.theme.color(Theme::page));
        QPainter painter(&sheet);
        // The shots are stacked top to bottom in the order the rows were added.
        for (std::size_t i = 0; i < shots.size(); ++i)
            painter.drawImage(0, static_cast<int>(i) * shots.front().height(), shots[i]);
        painter.end();
        const QString path = test::screenshotFolder() + "/keyboard-focus-" + suffix + ".png";
        EXPECT_TRUE(sheet.save(path));
    }
}

// What Qt draws itself, in the theme's look: a pop-up menu with its choice
// checked, a section, an item that cannot be chosen and the item under the
// pointer; a tooltip; a scroll bar beside content longer than its view.
TEST_F(GalleryTest, RendersMenusTooltipsAndScrollBars)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        GalleryTheme ui(appearance);

        Surface window(ui.theme, Theme::page);
        window.resize(360, 240);
        // A pop-up on the window; its menu is filled and shown on its own further down.
        auto* popup = new QNPopup(ui.theme, "Today", {}, &window);
        popup->move(24, 24);
        // A scroll area with no frame, no horizontal bar and a see-through viewport, so only the
        // vertical bar and the rows show over the page colour.
        auto* scroll = new QScrollArea(&window);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setGeometry(24, 64, 312, 160);
        // The column takes the viewport's width, so only its height can overflow.
        scroll->setWidgetResizable(true);
        auto* column = new QWidget;
        auto* rows = new QVBoxLayout(column);
        // 12 pixels on the right keep the rows clear of the vertical bar.
        rows->setContentsMargins(0, 0, 12, 0);
        auto* group = new QNGroup(ui.theme);
        // Eight rows, each with a second line, so the content is taller than the 160-pixel view.
        for (int row = 0; row < 8; ++row) {
            auto* line = new QNRow(ui.theme, row == 0);
            line->addWidget(new QNLabel(ui.theme, QStringLiteral("Row %1").arg(row + 1), "Longer than the view"));
            group->addWidget(line);
        }
        rows->addWidget(group);
        scroll->setWidget(column);
        column->setAutoFillBackground(false);
        window.show();
        // A third of the way down, so the bar's handle sits away from both ends.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 3);
        save(window, "theme-scroll-bar-" + suffix);

        QMenu* menu = popup->menu();
        // Polished first so its palette is the styled one; the check mark takes its text colour
        // from it.
        menu->ensurePolished();
        // A check mark 12 across, drawn at double density in the menu's text colour, as the icon
        // of the chosen item.
        const QPixmap check
            = Symbols::pixmap("checkmark", 12, menu->palette().color(QPalette::Text), QFont::DemiBold, 2.0);
        menu->addAction(QIcon(check), "Today");
        QAction* hovered = menu->addAction("Last 7 days");
        menu->addAction("Last 30 days");
        menu->addSection("Running now");
        menu->addAction("Not available")->setEnabled(false);
        menu->addSeparator();
        menu->addAction("Custom range…");
        // The menu opens at the top left, and then one item is made active, as if it were under
        // the pointer.
        menu->popup(QPoint(0, 0));
        menu->setActiveAction(hovered);
        save(*menu, "theme-menu-" + suffix);
        // Closed after the shot, so the next menu or tooltip starts alone.
        menu->close();

        // QToolTip gives no handle to the widget it shows, so the tooltip is looked for below
        // among the top-level widgets.
        QToolTip::showText(window.mapToGlobal(QPoint(40, 80)), "Show sidebar", &window);
        QWidget* tip = nullptr;
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            // Qt's tooltip widget is found by its class name; if several are visible, the last one
            // found wins.
            if (shown->inherits("QTipLabel") && shown->isVisible())
                tip = shown;
        }
        ASSERT_NE(tip, nullptr);
        save(*tip, "theme-tooltip-" + suffix);
        QToolTip::hideText();
    }
}

// The Rules page in each width class, with no rules, three and twelve, a
// search, a selection, a rule being dragged, the error banner and the
// custom-range popover.
TEST_F(GalleryTest, RendersTheRulesPage)
{
    using test::makeRule;
    // Three width classes. The first field is `wide`, which later picks the inspector column over
    // the overlay.
    const WindowLayout wide{true, false};
    const WindowLayout medium{false, false};
    const WindowLayout narrow{false, true};
    const std::vector<Rule> three{
        makeRule("a", "com.example.mail", test::redBrowser, Match::domains({"docs.example.com"})),
        makeRule("b", "com.example.chat", test::firefox, Match::domains({"github.com", "gitlab.com"})),
        makeRule("c", "*", test::redBrowser, Match::patterns({"*.example.org/*"}))};
    // Link counts by rule id, with the fallback's counts under "fallback".
    const std::map<std::string, std::int64_t> threeCounts{{"a", 24}, {"b", 9}, {"c", 3}, {"fallback", 14}};

    // `before` runs on the machine before it starts; `act` runs on the page once it is shown.
    struct Shot {
        QString name;
        QSize size;
        WindowLayout layout;
        std::vector<Rule> rules;
        std::map<std::string, std::int64_t> counts;
        std::function<void(test::RulesMachine&)> before;
        std::function<void(RulesPage&)> act;
    };
    // Presses the centre of the second rule's frame and moves down with the left button held,
    // without releasing, so the shot catches the rule mid-drag.
    const auto pressAndDrag = [](RulesPage& page) {
        FlowChartView* chart = page.chart();
        const QPoint from = chart->chart().rules[1].frame.center().toPoint();
        test::press(chart, from);
        // Several moves, the first only 6 pixels, so the chart sees the pointer travel rather than
        // jump.
        for (int dy : {6, 40, 80, 110}) {
            const QPoint to = from + QPoint(0, dy);
            // A move event in which no button changes but the left button is held, given in the
            // chart's and the screen's coordinates.
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(chart->mapToGlobal(to)), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(chart, &move);
        }
    };
    const std::vector<Shot> shots{
        {"rules-wide-3", {1000, 620}, wide, three, threeCounts, {},
            [](RulesPage& page) { page.select(ChartSelection::rule("b")); }},
        {"rules-medium-12", {840, 760}, medium, test::RulesMachine::twelveRules(), test::RulesMachine::twelveCounts(),
            {}, [](RulesPage& page) { page.select(ChartSelection::rule("r5")); }},
        {"rules-narrow-0", {680, 520}, narrow, {}, {},
            [](test::RulesMachine& machine) { machine.harness.defaults.set("countLinks", false); }, {}},
        {"rules-narrow-overlay", {700, 560}, narrow, three, threeCounts, {},
            [](RulesPage& page) { page.select(ChartSelection::destination(test::redBrowser)); }},
        {"rules-search", {1000, 760}, wide, test::RulesMachine::twelveRules(), test::RulesMachine::twelveCounts(), {},
            [](RulesPage& page) { page.searchField()->field()->setText("  Mail "); }},
        {"rules-drag", {1000, 760}, wide, test::RulesMachine::twelveRules(), test::RulesMachine::twelveCounts(), {},
            pressAndDrag},
        {"rules-error", {860, 560}, medium, three, threeCounts, {}, {}},
        // A rule to an app that takes its links itself: the note under Open
        // in, whole as the page first shows.
        {"rules-open-in-note", {1000, 1300}, wide,
            {three[0], makeRule("n", "com.example.chat", test::notes, Match::domains({"notes.example.com"}))},
            {{"a", 24}, {"n", 5}}, {}, [](RulesPage& page) { page.select(ChartSelection::rule("n")); }},
    };

    // Every shot starts from a new theme, machine, model and window, so no state carries over from
    // one shot to the next.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        for (const Shot& shot : shots) {
            GalleryTheme ui(appearance);
            test::RulesMachine machine;
            // Only the empty-rules shot has a `before`, which turns link counting off.
            if (shot.before)
                shot.before(machine);
            AppModel& model = machine.start(shot.rules, Target::safari(), shot.counts);
            // After the start, the rules file is replaced by one that does not parse and is
            // reloaded, so the page shows its error over the rules it had.
            if (shot.name == "rules-error") {
                machine.harness.writeRules("{\n  \"version\": 1,\n  \"rules\": [\n    {\"from\": }\n  ]\n}\n");
                model.reloadRules();
            }
            Surface window(ui.theme, Theme::page);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            // The width class comes from the environment's layout, not from the window's size.
            SettingsChrome chrome;
            WindowEnvironment environment(chrome);
            environment.setLayout(shot.layout);
            auto* page = new RulesPage(ui.theme, model, &environment);
            layout->addWidget(page);
            window.resize(shot.size);
            window.show();
            // A second for the page to settle, then the shot's action, then a second more for
            // whatever the action started.
            ui.advance(1s);
            if (shot.act)
                shot.act(*page);
            ui.advance(1s);
            // Laid out again after the event loop has run, so the chart and inspector take their
            // final sizes.
            page->relayout();
            QApplication::processEvents();
            page->relayout();
            save(window, shot.name + "-" + suffix);
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + shot.name + "-" + suffix + ".png"));
        }

        GalleryTheme ui(appearance);
        // The popover is built on its own, with the current calendar and a fixed instant, so its
        // month is the same on every run.
        const Calendar calendar = Calendar::current();
        const Date now = dateFromSeconds1970(1772800000); // early March 2026
        RangePickerState state(now, calendar);
        // Where a compositor shows what lies behind it, and where the
        // popover is cut to its card.
        for (bool translucent : {true, false}) {
            // Built twice: see-through, then cut to its card.
            RangePickerPopup popover(ui.theme, state);
            popover.setTranslucent(translucent);
            popover.show();
            // Sized to its content once shown, before it is rendered onto the backdrop.
            popover.adjustSize();
            saveOnBackdrop(popover, ui.theme.color(Theme::page),
                QString(translucent ? "rules-range-popover-" : "rules-range-popover-opaque-") + suffix);
            // Closed before the next one is built, so only one popover exists at a time.
            popover.close();
        }
    }
}

// Each inspector where it is a column beside the chart and where it is an
// overlay over it: a rule that never runs, a rule whose app is gone, a rule
// while rules.json has an error, a destination with the fallback's row, the
// fallback; and the menus of the source app and of the fallback picker.
TEST_F(GalleryTest, RendersTheInspectors)
{
    const WindowLayout wide{true, false};
    const WindowLayout medium{false, false};
    const WindowLayout narrow{false, true};
    // The fallback is the state default unless a shot names another.
    struct Shot {
        QString name;
        QSize size;
        WindowLayout layout;
        ChartSelection selection;
        Target fallback = Target::safari();
    };
    // A target to a profile named Work, used as one shot's fallback.
    const Target firefoxWork{test::firefox.app, "Work"};
    const std::vector<Shot> shots{
        {"inspector-rule-column", {1180, 780}, wide, ChartSelection::rule("r11")},
        {"inspector-rule-overlay", {900, 700}, medium, ChartSelection::rule("r7")},
        {"inspector-rule-error", {700, 640}, narrow, ChartSelection::rule("r2")},
        {"inspector-destination-column", {1180, 700}, wide, ChartSelection::destination(test::redBrowser)},
        {"inspector-destination-overlay", {700, 640}, narrow, ChartSelection::destination(Target::safari())},
        // A destination no rule opens any more, not the fallback.
        {"inspector-destination-empty", {1180, 700}, wide, ChartSelection::destination(test::notes)},
        {"inspector-fallback-column", {1180, 700}, wide, ChartSelection::fallback()},
        {"inspector-fallback-overlay", {900, 640}, medium, ChartSelection::fallback(), firefoxWork},
    };

    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        for (const Shot& shot : shots) {
            GalleryTheme ui(appearance);
            test::RulesMachine machine;
            // Three more apps are installed, so the source and fallback menus have more to list
            // than the rules' apps.
            machine.harness.machine.makeApp({.name = "Slack", .identifier = "com.tinyspeck.slackmacgap"});
            machine.harness.machine.makeApp({.name = "Terminal", .identifier = "com.apple.Terminal"});
            machine.harness.machine.makeApp({.name = "Music", .identifier = "com.example.music"});
            // Notes is a rule's source: it is listed there, not under "Running now".
            machine.harness.processes.regular
                = {{1, "", std::string("com.example.notes")}, {2, "", std::string("com.example.music")}};
            // A profiles file with two profiles, one of them the default.
            machine.harness.writeInAppSupport("Firefox/profiles.ini",
                "[Profile0]\nName=Work\nPath=work\n[Profile1]\nName=Personal\nPath=personal\nDefault=1\n");
            // Every shot uses the twelve rules and their counts; only the fallback changes.
            AppModel& model
                = machine.start(test::RulesMachine::twelveRules(), shot.fallback, test::RulesMachine::twelveCounts());
            // The same broken file as on the Rules page, reloaded after the start.
            if (shot.name == "inspector-rule-error") {
                machine.harness.writeRules("{\n  \"version\": 1,\n  \"rules\": [\n    {\"from\": }\n  ]\n}\n");
                model.reloadRules();
            }
            Surface window(ui.theme, Theme::page);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            SettingsChrome chrome;
            WindowEnvironment environment(chrome);
            environment.setLayout(shot.layout);
            auto* page = new RulesPage(ui.theme, model, &environment);
            layout->addWidget(page);
            window.resize(shot.size);
            window.show();
            ui.advance(1s);
            page->select(shot.selection);
            // r4 is retargeted only after the destination is selected, so the inspector keeps a
            // destination the rule has just left.
            if (shot.name == "inspector-destination-empty")
                model.updateRule("r4", [](Rule& rule) { rule.open = test::redBrowser; });
            ui.advance(1s);
            // Laid out before and after the event passes.
            page->relayout();
            // Wrapped texts take their height in a second layout pass.
            for (int pass = 0; pass < 2; ++pass)
                QApplication::processEvents();
            page->relayout();
            save(window, shot.name + "-" + suffix);
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + shot.name + "-" + suffix + ".png"));

            // The wide layout shows the inspector as a column; the other layouts put it in an
            // overlay.
            Inspector* inspector = shot.layout.wide ? page->inspectorColumn() : page->inspectorOverlay();
            if (shot.name == "inspector-rule-column") {
                // The warning folding away once the rule is moved above the one that shadows it.
                test::click(inspector->ruleInspector()->shadowWarning()->moveAboveButton());
                // Only 120 ms on after the click, so the shot catches the fold part way. A full
                // second after the shot lets it finish before the menus are shown.
                ui.advance(120ms);
                // Draws a frame by hand, so the part-way state is painted before the save.
                test::drawFrame(window);
                QApplication::processEvents();
                save(window, "inspector-warning-folding-" + suffix);
                ui.advance(1s);
            }
            // Only two shots have a menu to show; the others leave it null and skip the last step.
            QMenu* menu = nullptr;
            QString menuName;
            if (shot.name == "inspector-rule-column") {
                FromSection* from = inspector->ruleInspector()->fromSection();
                // Menus are filled when asked, so fillMenu runs before the menu pops up.
                from->fillMenu();
                menu = from->popup()->menu();
                menuName = "inspector-from-menu-";
            } else if (shot.name == "inspector-fallback-column") {
                FallbackPicker* picker = inspector->fallbackInspector()->picker();
                picker->fillMenu();
                menu = picker->menu();
                menuName = "inspector-fallback-menu-";
            }
            if (menu) {
                // Opened at the top left and given one event pass to lay out before the shot.
                menu->popup(QPoint(0, 0));
                QApplication::processEvents();
                save(*menu, menuName + suffix);
                menu->close();
            }
        }
    }
}

// The three inspectors in their column with a browser profile named like an
// e-mail address (the rule's target, the destination and the fallback) and
// a source app with a long name: their texts wrap or are cut short, and
// nothing runs past the column.
TEST_F(GalleryTest, RendersTheInspectorsWithLongNames)
{
    using test::makeRule;
    // This target is the rule's, the destination and the fallback at once, so all three inspectors
    // show the long profile name.
    const Target work{"org.chromium.Chromium", "Default"};
    const std::vector<std::pair<QString, ChartSelection>> shots{
        {"inspector-long-names-rule", ChartSelection::rule("suite")},
        {"inspector-long-names-destination", ChartSelection::destination(work)},
        {"inspector-long-names-fallback", ChartSelection::fallback()},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        for (const auto& [name, selection] : shots) {
            GalleryTheme ui(appearance);
            test::RulesMachine machine;
            machine.harness.makeBrowser("Chromium", work.app);
            // The browser's profile cache gives the Default profile a long, address-like name.
            machine.harness.writeInAppSupport("Chromium/Local State",
                R"({"profile": {"info_cache": {"Default": {"name": "firstname.lastname@company-example.com"},)"
                R"( "Profile 1": {"name": "Personal"}}}})");
            // A source app with a long display name, for the rule's source row.
            machine.harness.machine.makeApp(
                {.name = "Company Example Collaboration Suite Desktop", .identifier = "com.example.suite"});
            AppModel& model = machine.start(
                {makeRule("suite", "com.example.suite", work, Match::domains({"docs.example.com", "wiki.example.com"})),
                    makeRule("any", "*", work, Match::domains({"example.org"}))},
                work, {{"suite", 12}, {"any", 3}, {"fallback", 5}});
            // The same counts as at the start, handed to the inspector directly.
            saveInspector(ui, model, selection, {{"suite", 12}, {"any", 3}, {"fallback", 5}}, name + "-" + suffix);
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + "-" + suffix + ".png"));
        }
    }
}

// The rule inspector's editing sections, whole, in four states: a domain
// list that wraps, a browser profile chosen and the link taken by this rule;
// an empty pattern list being typed in, an app that is no browser, and an
// unwrapped link that an earlier rule takes; any link to the system's own
// browser with no link to try; and a link that falls through to everything
// else. Then the match menu and the try section's source menu.
TEST_F(GalleryTest, RendersTheRuleSections)
{
    using test::makeRule;
    const Target firefoxWork{test::firefox.app, "Work"};
    // `drafts` is what the rule's editing sections hold before the shot; `focused` puts the match
    // editor in focus.
    struct Shot {
        QString name;
        std::vector<Rule> rules;
        std::string selected;
        RuleDrafts drafts;
        bool focused = false;
    };
    // A rule to a domain under example.org, built with false as its last argument; two shots use
    // it.
    Rule offRule = makeRule("off", "com.example.mail", test::firefox, Match::domains({"news.example.org"}), false);
    // A patterns rule, which the fallback shot selects.
    Rule patterns
        = makeRule("local", "*", test::redBrowser, Match::patterns({"localhost:*", "127.0.0.1:*/*", "*.test"}));
    const std::vector<Shot> shots{
        {"rule-sections-domains",
            {makeRule("docs", "com.example.mail", test::redBrowser, Match::domains({"docs.example.com"})),
                makeRule("code", "*", firefoxWork,
                    Match::domains({"github.com", "gitlab.com", "bitbucket.org", "codeberg.org", "git.example.com",
                        "review.example.org", "sr.ht"}))},
            "code", {"", false, "https://gitlab.com/quarn/issues", "com.example.chat"}},
        {"rule-sections-patterns",
            {makeRule("code", "*", test::redBrowser, Match::domains({"github.com"})),
                makeRule("meet", "com.example.calendar", test::notes, Match::patterns({}))},
            "meet",
            {"*/meet/*", true, "https://slack-redir.net/link?url=https%3A%2F%2Fgithub.com%2Fquarn",
                "com.example.calendar"},
            true},
        {"rule-sections-any", {makeRule("chat", "com.example.chat", Target::safari()), offRule}, "chat",
            {"", false, "not a link", "com.example.chat"}},
        {"rule-sections-fallback",
            {makeRule("docs", "com.example.mail", test::redBrowser,
                 Match::domains({"docs.example.com", "wiki.example.com", "help.example.com"})),
                offRule, patterns, makeRule("any", "com.example.chat", firefoxWork, Match::any())},
            "local", {"", false, "https://www.example.net/pricing", "unknown"}},
    };

    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        for (const Shot& shot : shots) {
            GalleryTheme ui(appearance);
            test::RulesMachine machine;
            // One running app, so the try section's source menu has a running entry.
            machine.harness.processes.regular = {{1, "", std::string("com.example.chat")}};
            // Three profiles, so the open-in section has profiles to list.
            machine.harness.writeInAppSupport("Firefox/profiles.ini",
                "[Profile0]\nName=Work\nPath=work\n[Profile1]\nName=Personal\nPath=personal\nDefault=1\n"
                "[Profile2]\nName=Guest\nPath=guest\n");
            // Started with only the rules, so the fallback and counts are whatever the machine
            // starts with.
            AppModel& model = machine.start(shot.rules);
            Surface window(ui.theme, Theme::page);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* inspector = new Inspector(ui.theme, model);
            layout->addWidget(inspector);
            // The selected rule gets 12 links in the stated period.
            inspector->setValues(ChartSelection::rule(shot.selected), {{shot.selected, 12}}, "in the last 7 days");
            RuleInspector* rule = inspector->ruleInspector();
            // The selected id must name a rule; otherwise no rule inspector exists and the test
            // stops.
            ASSERT_NE(rule, nullptr);
            // The drafts are replaced after setValues, so the try and match sections are refreshed
            // below to show them.
            rule->drafts() = shot.drafts;
            window.resize(360, 2000);
            window.show();
            rule->trySection()->refresh();
            // The match section is given the rule again from the inspector's state, so it rebuilds
            // from the new drafts.
            rule->matchSection()->setRule(rule->state().rule());
            // Only the patterns shot focuses the editor, to show text being typed into it.
            if (shot.focused)
                rule->matchSection()->editor()->setFocused(true);
            ui.advance(1s);
            for (int pass = 0; pass < 2; ++pass)
                QApplication::processEvents();
            // Just tall enough for everything.
            const int bottom = rule->sections()->mapTo(&window, QPoint(0, rule->sections()->height())).y();
            // The sections' bottom in window coordinates, plus a 24-pixel margin.
            window.resize(360, bottom + 24);
            for (int pass = 0; pass < 2; ++pass)
                QApplication::processEvents();
            save(window, shot.name + "-" + suffix);

            // Only the first shot also saves the two menus, each filled, opened, saved and closed
            // in turn.
            if (shot.name == "rule-sections-domains") {
                MatchSection* match = rule->matchSection();
                match->fillMenu();
                match->popup()->menu()->popup(QPoint(0, 0));
                QApplication::processEvents();
                save(*match->popup()->menu(), "rule-match-menu-" + suffix);
                match->popup()->menu()->close();
                TrySection* trying = rule->trySection();
                trying->fillMenu();
                trying->sourcePopup()->menu()->popup(QPoint(0, 0));
                QApplication::processEvents();
                save(*trying->sourcePopup()->menu(), "rule-try-menu-" + suffix);
                trying->sourcePopup()->menu()->close();
            }
        }
    }
}

// The match and open-in sections caught mid-change: a chip growing in and
// another fading out as the field slides over, and the profiles folding shut
// under the old browser as the note fades in under the new choice.
TEST_F(GalleryTest, RendersTheRuleSectionsMidChange)
{
    using test::makeRule;
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        GalleryTheme ui(appearance);
        test::RulesMachine machine;
        // Two profiles, so the open-in section shows profiles under the chosen browser.
        machine.harness.writeInAppSupport(
            "Firefox/profiles.ini", "[Profile0]\nName=Work\nPath=work\n[Profile1]\nName=Personal\nPath=personal\n");
        AppModel& model = machine.start({makeRule("code", "*", Target{test::firefox.app, "Work"},
            Match::domains({"github.com", "gitlab.com", "codeberg.org"}))});
        Surface window(ui.theme, Theme::page);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* inspector = new Inspector(ui.theme, model);
        layout->addWidget(inspector);
        // Set up and settled before the change, so the shot starts from a rule at rest.
        inspector->setValues(ChartSelection::rule("code"), {{"code", 12}}, "in the last 7 days");
        window.resize(360, 1400);
        window.show();
        ui.advance(1s);
        QApplication::processEvents();

        // Half way through both: the target's ease is twice the chips' length.
        RuleInspector* rule = inspector->ruleInspector();
        ASSERT_NE(rule, nullptr);
        // Clicks the row whose choice is the app of Target::safari(), moving the target away from
        // the profile.
        for (TargetRowButton* row : rule->openInSection()->rows()) {
            if (row->choice().id == Target::safari().app)
                test::click(row);
        }
        // The target's change has run 70 ms when the chips' change starts. After the second 70 ms
        // step it has run 140 ms to the chips' 70, so both are half way when its ease lasts twice
        // as long.
        ui.advance(70ms);
        MatchSection* match = rule->matchSection();
        // The second chip's remove button starts that chip fading out.
        test::click(match->chips()[1]->removeButton());
        // A host is typed key by key into the field and added with Return, so a new chip grows in.
        for (const QChar character : QStringLiteral("sr.ht"))
            test::key(match->field(), character.unicode(), Qt::NoModifier, QString(character));
        test::key(match->field(), Qt::Key_Return);
        QApplication::processEvents();
        ui.advance(70ms);
        // Drawn by hand before the shot, so the part-way state is painted.
        test::drawFrame(window);
        QApplication::processEvents();

        // Just tall enough for the options.
        const int bottom = rule->optionsGroup()->mapTo(&window, QPoint(0, rule->optionsGroup()->height())).y();
        window.resize(360, bottom + 24);
        QApplication::processEvents();
        save(window, "rule-sections-mid-change-" + suffix);
    }
}

// The settings window of a machine with a few rules, three browsers and a
// profile that failed.
struct SettingsScene {
    // `screen`: the one screen's size; its panel takes 30 at the foot.
    explicit SettingsScene(Appearance appearance, QSize screen = QSize(2000, 1200))
        : ui(appearance)
    {
        // Throwaway data first and the host's folders after it, as in the gallery test.
        harness.machine.setEnv("XDG_DATA_DIRS", harness.machine.dataDir().string() + ":" + systemDataDirs);
        // The program's own resources are copied from the build folder into the harness's bundle,
        // so the window finds its images there.
        std::filesystem::copy(QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/Resources",
            harness.quarnBundle / "Contents/Resources", std::filesystem::copy_options::recursive);
        // Three rules, each to a different browser, so the Browsers page has rules to count.
        harness.writeRules(R"({"version": 1, "rules": [
            {"id": "a", "from": "*", "match": {"kind": "domains", "values": ["work.example"]},
             "open": {"app": "org.chromium.Chromium"}},
            {"id": "b", "from": "*", "match": {"kind": "any"}, "open": {"app": "org.mozilla.firefox"}},
            {"id": "c", "from": "*", "match": {"kind": "any"}, "open": {"app": "com.apple.Safari"}}]})");
        harness.makeBrowser("Firefox", "org.mozilla.firefox");
        harness.makeBrowser("Chromium", "org.chromium.Chromium");
        // Marked as the default browser, so no problem about that shows.
        harness.setDefaultBrowser(true);
        model = harness.makeModel();
        model->start();
        // One failed profile is added as a problem, so the page has one to show.
        model->addProblem(Problem::profileFailed("org.chromium.Chromium"), false);
        const QRect frame(QPoint(0, 0), screen);
        // The default screen keeps the whole frame; any other size loses 30 at the foot, so 1280 ×
        // 720 leaves 1280 × 690.
        const QRect available = screen == QSize(2000, 1200) ? frame : frame.adjusted(0, 0, 0, -30);
        settings = std::make_unique<SettingsWindow>(ui.theme, harness.defaults, false, [frame, available] {
            return ScreenLayout{.screens = {{frame, available}}, .main = 0, .pointer = {}};
        });
        // Opens on the Browsers page; the tests change the page or the width afterwards.
        settings->show(*model, SettingsPage::browsers);
    }

    QWidget& window() const { return *settings->window(); }
    // Moves time on two seconds, draws a frame, and delivers posted events twice, since handling
    // the first batch can post more.
    void settle()
    {
        ui.advance(2s);
        test::drawFrame(window());
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents();
    }

    // Declared first, so it is destroyed last, after the window and the model that use it.
    test::ModelHarness harness;
    GalleryTheme ui;
    std::unique_ptr<AppModel> model;
    // Destroyed before the model, since members are destroyed in reverse order.
    std::unique_ptr<SettingsWindow> settings;
};

TEST_F(GalleryTest, PickerCardsInLightAndDark)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        GalleryTheme ui(appearance);
        // The picker: one link with the remember box and the rule's badge,
        // a batch of five with the box ticked, a link from an unknown app
        // (no box) with the pointer on a hint, and a card less tall than
        // its rows, scrolled to the last one, selected.
        test::ModelHarness pickerHarness;
        // Throwaway data first and the host's after it, so the icons written below are found.
        pickerHarness.machine.setEnv("XDG_DATA_DIRS", pickerHarness.machine.dataDir().string() + ":" + systemDataDirs);
        const struct {
            const char* name;
            const char* id;
            QColor top;
            QColor bottom;
        } browsers[] = {
            {"Google Chrome", "com.google.Chrome", QColor(0x4C, 0x8B, 0xF5), QColor(0x1A, 0x5F, 0xD0)},
            {"Firefox", "org.mozilla.firefox", QColor(0xFF, 0x98, 0x3A), QColor(0xD3, 0x54, 0x00)},
            {"Safari", "com.apple.Safari", QColor(0x5A, 0xC8, 0xFA), QColor(0x1F, 0x9B, 0xB5)},
            {"Reader", "com.example.reader", QColor(0x8E, 0x8D, 0x88), QColor(0x5F, 0x5E, 0x5A)},
            {"Chat", "com.example.chat", QColor(0x6C, 0xD0, 0x8C), QColor(0x2F, 0x8A, 0x5F)},
        };
        for (const auto& app : browsers) {
            // All but the chat app handle web links. The chat app is listed without schemes, so it
            // is no browser.
            const bool opensLinks = std::string(app.id) != "com.example.chat";
            const auto bundle = pickerHarness.machine.makeApp({.name = app.name,
                .identifier = app.id,
                .schemes = opensLinks ? std::vector<std::string>{"http", "https"} : std::vector<std::string>{},
                .iconFile = "Icon"});
            // Each app's icon in its own colours, with the first letter of its name.
            writeIcon(bundle / "Contents/Resources/Icon.png", app.top, app.bottom, QString(app.name).left(1));
        }
        // Three profiles for one browser, so its rows show profile names.
        pickerHarness.writeInAppSupport("Google/Chrome/Local State",
            R"({"profile": {"info_cache": {"Default": {"name": "Personal"}, "Profile 1": {"name": "Work"},)"
            R"( "Profile 2": {"name": "Guest"}}}})");
        const auto pickerModel = pickerHarness.makeModel();
        // The model looks for browsers again once they are all installed.
        pickerModel->refreshBrowsers();
        // The picker's order: one target per line, app and profile joined by a slash.
        pickerHarness.defaults.set("pickerOrder", "com.google.Chrome/Profile 1\ncom.google.Chrome/Default");

        Surface pickerWindow(ui.theme, Theme::backdrop);
        auto* cards = new QHBoxLayout(&pickerWindow);
        cards->setContentsMargins(32, 32, 32, 32);
        cards->setSpacing(32);
        std::vector<std::shared_ptr<PickerState>> states;
        // One link, a rule index, and the first row selected, with the remember box off.
        auto* one = pickerCard(ui.theme, *pickerModel, {"https://docs.work.example/design/review?id=42&view=comments"},
            "com.example.chat", 1, 0, false, states);
        // Five links, the third row selected and the remember box ticked.
        auto* batch = pickerCard(ui.theme, *pickerModel,
            {"https://news.example.com/2025/06/story", "https://blog.example.org/post/quarn",
                "https://shop.example/cart", "https://video.example/watch?v=abc", "https://maps.example/place/x"},
            "com.example.chat", 1, 2, true, states);
        // No source and no rule, with the fourth row selected.
        auto* unknown = pickerCard(ui.theme, *pickerModel,
            {"https://example.com:8443/a/very/long/path/that/goes/on/and/on/index.html"}, std::nullopt, std::nullopt, 3,
            false, states);
        // The last row is selected, and the card is then made 90 pixels shorter than it wants, so
        // the rows scroll to it.
        auto* scrolled = pickerCard(ui.theme, *pickerModel, {"https://blog.example.org:8080/post/quarn?ref=chat"},
            "com.example.chat", 1, static_cast<int>(PickerController::entries(*pickerModel).size()) - 1, false, states);
        scrolled->setFixedHeight(scrolled->sizeHint().height() - 90);
        for (PickerView* card : {one, batch, unknown, scrolled})
            cards->addWidget(card, 0, Qt::AlignTop);
        pickerWindow.show();
        pickerWindow.resize(pickerWindow.sizeHint());
        test::hover(unknown->escapeHint());
        test::hover(batch->rememberBox());
        ui.advance(1s);
        // The scroll bars show or hide once the event loop runs.
        QApplication::processEvents();
        save(pickerWindow, "picker-" + suffix);
        EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/picker-" + suffix + ".png"));
    }
}

// The data folders of `machine` and, of this machine's, only the icon
// themes: the apps installed here stay out of what is shown.
void withHostIconsOnly(test::ThrowawayMachine& machine)
{
    // Starts with the throwaway data folder, then adds one folder for each host entry that has
    // icons.
    std::string dirs = machine.dataDir().string();
    int n = 0;
    std::size_t start = 0;
    // Walks the colon-separated list. "/a:/b" gives "/a", then "/b" when find fails and `end`
    // becomes the size; `start` then passes the size and the loop ends.
    while (start <= systemDataDirs.size()) {
        const std::size_t end = std::min(systemDataDirs.find(':', start), systemDataDirs.size());
        const std::filesystem::path icons = std::filesystem::path(systemDataDirs.substr(start, end - start)) / "icons";
        start = end + 1;
        // A host folder with no icons subfolder adds nothing.
        if (!std::filesystem::is_directory(icons))
            continue;
        // Each host icon folder is linked as "icons" under a numbered folder of its own, so only
        // the icons are found there and none of the host's apps.
        const auto folder = machine.root() / "host-icons" / std::to_string(n++);
        std::filesystem::create_directories(folder);
        std::filesystem::create_directory_symlink(icons, folder / "icons");
        dirs += ":" + folder.string();
    }
    // The new list replaces the throwaway machine's variable.
    machine.setEnv("XDG_DATA_DIRS", dirs);
}

// Where links open as the user chose, in every view that says so. The
// picker on the profile a browser opens by itself, badged, for a rule that
// names the browser alone; a row of the browser itself where no profile is
// its default; a picker with no browser installed. The rule inspector with
// the system browser checked as a row of its own beside its browser, a rule
// to an app that is not installed, and a long Firefox profile. The chart
// with links the system browser sent to the browser it stood for before,
// and with no browser at all. The Browsers page with no browser, and a link
// that never opened in the tray window.
TEST_F(GalleryTest, RendersWhereLinksOpen)
{
    using test::makeRule;
    // A long profile name, used as one rule's target.
    const std::string longProfile = "firstname.middlename.lastname.department-of-examples.default-esr";
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        {
            GalleryTheme ui(appearance);
            test::ModelHarness harness;
            // Only the host's icons join the throwaway data, so the host's apps do not appear.
            withHostIconsOnly(harness.machine);
            // Three browsers, each handling web links, each with an icon in its own colours.
            for (const auto& [name, id, top, bottom] :
                {std::tuple{"Brave", "com.brave.Browser", QColor(0xFB, 0x54, 0x2B), QColor(0xC8, 0x2E, 0x10)},
                    std::tuple{
                        "Firefox ESR", "org.mozilla.firefox", QColor(0xFF, 0x98, 0x3A), QColor(0xD3, 0x54, 0x00)},
                    std::tuple{
                        "Chromium", "org.chromium.Chromium", QColor(0x4C, 0x8B, 0xF5), QColor(0x1A, 0x5F, 0xD0)}}) {
                const auto bundle = harness.machine.makeApp(
                    {.name = name, .identifier = id, .schemes = {"http", "https"}, .iconFile = "Icon"});
                writeIcon(bundle / "Contents/Resources/Icon.png", top, bottom, QString(name).left(1));
            }
            // A chat app with an icon but no web links, used as the links' source.
            const auto chat
                = harness.machine.makeApp({.name = "Chat", .identifier = "com.example.chat", .iconFile = "Icon"});
            writeIcon(chat / "Contents/Resources/Icon.png", QColor(0x6C, 0xD0, 0x8C), QColor(0x2F, 0x8A, 0x5F), "C");
            // The profile named default-esr is the default.
            harness.writeInAppSupport("Firefox/profiles.ini",
                "[Profile0]\nName=work\nPath=w\n[Profile1]\nName=default-esr\nPath=d\nDefault=1\n");
            const auto model = harness.makeModel();
            model->refreshBrowsers();

            std::vector<std::shared_ptr<PickerState>> states;
            // A card that routes to `route`. Its rows include the route's row, which is selected,
            // or the first row if there is none.
            const auto card = [&](AppModel& on, const Target& route) {
                const auto rows = PickerEntries::withRouteRow(PickerController::entries(on), route, on.profiles());
                auto state
                    = std::make_shared<PickerState>(on, std::vector<Url>{*Url::parse("https://github.com/quarn")},
                        std::optional<std::string>("com.example.chat"), rows, 1,
                        std::vector<PickerState::Completion>{[](std::optional<Target>, bool) {}},
                        [](const std::string&) {});
                state->setSuggested(route);
                state->setRuleIndex(0);
                state->setSelected(int(PickerEntries::routeRow(rows, route, on.profiles()).value_or(0)));
                states.push_back(state);
                return new PickerView(ui.theme, state, false);
            };
            // The window is local to the lambda and the cards it lays out become its children, so
            // they are destroyed when it returns and each card can be shot only once.
            const auto shoot = [&](const std::vector<PickerView*>& shown, const QString& name) {
                Surface window(ui.theme, Theme::backdrop);
                auto* cards = new QHBoxLayout(&window);
                cards->setContentsMargins(32, 32, 32, 32);
                cards->setSpacing(32);
                for (PickerView* each : shown)
                    cards->addWidget(each, 0, Qt::AlignTop);
                window.show();
                window.resize(window.sizeHint());
                ui.advance(1s);
                QApplication::processEvents();
                save(window, name + suffix);
            };
            // A route with no profile, while one profile is the default.
            PickerView* onDefault = card(*model, {"org.mozilla.firefox", std::nullopt});
            // The profiles file is rewritten with no default and reloaded. The first card was made
            // before, so only the second card shows the new case.
            harness.writeInAppSupport(
                "Firefox/profiles.ini", "[Profile0]\nName=work\nPath=w\n[Profile1]\nName=home\nPath=h\n");
            model->refreshProfiles();
            PickerView* itself = card(*model, {"org.mozilla.firefox", std::nullopt});
            shoot({onDefault, itself}, "picker-route-");
        }
        {
            GalleryTheme ui(appearance);
            // Only this machine's own folders: the browsers of the machine the
            // tests run on stay out.
            test::ModelHarness bareHarness;
            // A harness with nothing installed.
            const auto bare = bareHarness.makeModel();
            bare->refreshBrowsers();
            // No source, and the rows as the bare model lists them.
            auto state = std::make_shared<PickerState>(*bare, std::vector<Url>{*Url::parse("https://github.com/quarn")},
                std::nullopt, PickerController::entries(*bare), 1,
                std::vector<PickerState::Completion>{[](std::optional<Target>, bool) {}}, [](const std::string&) {});
            Surface window(ui.theme, Theme::backdrop);
            auto* cards = new QHBoxLayout(&window);
            cards->setContentsMargins(32, 32, 32, 32);
            cards->addWidget(new PickerView(ui.theme, state, false), 0, Qt::AlignTop);
            window.show();
            window.resize(window.sizeHint());
            ui.advance(1s);
            QApplication::processEvents();
            save(window, "picker-no-browser-" + suffix);
        }
        {
            // The rule inspector of each rule, beside the chart as the wide window has it.
            const std::vector<std::pair<QString, std::string>> rules{{"open-in-system-browser", "system"},
                {"open-in-not-installed", "gone"}, {"open-in-long-profile", "long"}};
            for (const auto& [name, id] : rules) {
                GalleryTheme ui(appearance);
                test::RulesMachine machine;
                withHostIconsOnly(machine.harness.machine);
                // One app bundle is removed from the throwaway applications folder before the
                // model starts.
                std::filesystem::remove_all(machine.harness.machine.applications() / "Safari.app");
                // Two profiles: the long one and the default.
                machine.harness.writeInAppSupport("Firefox/profiles.ini",
                    "[Profile0]\nName=" + longProfile + "\nPath=l\n[Profile1]\nName=default-esr\nPath=d\nDefault=1\n");
                // Rules for the system browser, for an app not installed, and for the long
                // profile.
                AppModel& model = machine.start(
                    {makeRule("system", "com.example.mail", Target::safari(), Match::domains({"github.com"})),
                        makeRule(
                            "gone", "*", {"org.chromium.Chromium", std::nullopt}, Match::domains({"docs.example.com"})),
                        makeRule("long", "com.example.chat", {test::firefox.app, longProfile})});
                // No counts, so the inspector's figures are empty.
                saveInspector(ui, model, ChartSelection::rule(id), {}, "inspector-" + name + "-" + suffix);
            }
        }
        {
            // The chart: the system browser stands for Firefox now and stood
            // for Red before; and a machine with no browser, a rule to an app
            // that is gone.
            for (const bool none : {false, true}) {
                GalleryTheme ui(appearance);
                test::RulesMachine machine;
                withHostIconsOnly(machine.harness.machine);
                std::filesystem::remove_all(machine.harness.machine.applications() / "Safari.app");
                // With `none`, two more bundles go, so no browser is left.
                if (none) {
                    std::filesystem::remove_all(machine.harness.machine.applications() / "Red.app");
                    std::filesystem::remove_all(machine.harness.machine.applications() / "Firefox.app");
                }
                // The counts are made beforehand and written as the state file the model reads
                // when it starts.
                LinkCounts counts;
                const Calendar calendar = Calendar::current();
                const Date now = machine.harness.clock.now();
                // 11 fallback links opened in one app and 3 in another; with no browser, none of
                // the 14 has an app.
                for (int i = 0; i < 11; ++i)
                    counts.add("fallback", now, calendar, none ? std::nullopt : std::optional(test::redBrowser.app));
                for (int i = 0; i < 3; ++i)
                    counts.add("fallback", now, calendar, none ? std::nullopt : std::optional(test::firefox.app));
                // Six links for rule a and two for the rule whose app is gone.
                for (int i = 0; i < 6; ++i)
                    counts.add("a", now, calendar);
                for (int i = 0; i < 2; ++i)
                    counts.add("gone", now, calendar);
                machine.harness.writeInState("counts.json", counts.encode());
                AppModel& model = machine.start(
                    {makeRule("a", "com.example.mail", test::firefox, Match::domains({"docs.example.com"})),
                        makeRule("gone", "com.example.chat", {"org.chromium.Chromium", std::nullopt},
                            Match::domains({"github.com"}))});
                Surface window(ui.theme, Theme::page);
                auto* layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                SettingsChrome chrome;
                WindowEnvironment environment(chrome);
                environment.setLayout(WindowLayout{true, false});
                auto* page = new RulesPage(ui.theme, model, &environment);
                layout->addWidget(page);
                window.resize(1000, 560);
                window.show();
                ui.advance(1s);
                // With no browser the fallback is selected; otherwise the destination with no
                // profile.
                page->select(none ? ChartSelection::fallback()
                                  : ChartSelection::destination({test::redBrowser.app, std::nullopt}));
                ui.advance(1s);
                page->relayout();
                QApplication::processEvents();
                page->relayout();
                save(window, QString(none ? "rules-no-browser-" : "rules-system-browser-before-") + suffix);
            }
        }
        {
            GalleryTheme ui(appearance);
            test::ModelHarness harness;
            withHostIconsOnly(harness.machine);
            auto bare = harness.makeModel();
            bare->start();
            Surface window(ui.theme, Theme::page);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new BrowsersPage(ui.theme, *bare, nullptr));
            window.resize(760, 520);
            window.show();
            ui.advance(1s);
            QApplication::processEvents();
            save(window, "browsers-no-browser-" + suffix);
        }
        {
            // A tray window scene with its own theme.
            test::MenuMachine machine(appearance);
            auto window = machine.makeWindow(true);
            // The first link comes from the chat app.
            machine.send("https://github.com/quarn/issues/42", test::chatApp);
            // Shift is held only while the second link is sent, then released.
            machine.harness.keyboard.hold(Modifier::shift);
            machine.send("https://news.example/2026/01/story", test::mailApp);
            machine.harness.keyboard.releaseAll();
            // The picker is answered with no target, so that link is not opened.
            machine.harness.windows.picker.answer(std::nullopt);
            MenuBarView& view = *window->view();
            view.refresh();
            // The row at index 0 is toggled open.
            view.toggleOpen(view.recentRows().at(0)->link());
            window->popUp(QRect(), {});
            machine.ui.advance(1s);
            test::drawFrame(*window);
            save(*window, "tray-window-not-opened-" + suffix);
        }
    }
}

TEST_F(GalleryTest, SettingsWindowAtEachWidth)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        SettingsScene scene(appearance);
        SettingsView& view = *scene.settings->view();

        // 1320 wide shows the wide layout.
        scene.window().resize(1320, 800);
        scene.settle();
        // The pointer rests on the General row for the shot, then leaves it before the next one.
        test::hover(view.sidebar()->row(SettingsPage::general));
        scene.settle();
        save(scene.window(), "settings-wide-" + suffix);
        test::leave(view.sidebar()->row(SettingsPage::general));

        // 960 wide, with the Rules page shown through the model.
        scene.window().resize(960, 720);
        scene.model->setSettingsPage(SettingsPage::rules);
        scene.settle();
        save(scene.window(), "settings-medium-" + suffix);

        // 760 wide gives the narrow layout; the sidebar is then toggled to show as a drawer.
        scene.window().resize(760, 680);
        scene.settle();
        save(scene.window(), "settings-narrow-" + suffix);
        scene.settings->chrome().toggleSidebar();
        scene.settle();
        // The pointer is on the window buttons for the drawer shot.
        test::hover(scene.window().findChild<WindowButtons*>());
        save(scene.window(), "settings-narrow-drawer-" + suffix);

        for (const char* name : {"settings-wide-", "settings-medium-", "settings-narrow-", "settings-narrow-drawer-"})
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
    }
}

// Tab in the settings window: the ring on a sidebar row, then on a control
// of the page.
TEST_F(GalleryTest, SettingsWindowWithTheKeyboard)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        SettingsScene scene(appearance);
        // Tracks which widget holds the keyboard ring.
        const KeyboardFocus focus(scene.ui.theme);
        scene.window().resize(1320, 800);
        scene.settle();
        // The window must be active before keys reach it.
        ASSERT_TRUE(test::activate(scene.window()));
        test::keyInWindow(scene.window(), Qt::Key_Tab);
        scene.settle();
        ASSERT_NE(focus.ringed(), nullptr);
        save(scene.window(), "settings-keyboard-sidebar-" + suffix);
        const QWidget* sidebar = scene.settings->view()->sidebar();
        // Tabs on until the ring leaves the sidebar, at most ten times, so a sidebar that keeps
        // the ring cannot loop forever.
        for (int i = 0; i < 10 && focus.ringed() && sidebar->isAncestorOf(focus.ringed()); ++i)
            test::keyInWindow(scene.window(), Qt::Key_Tab);
        scene.settle();
        ASSERT_NE(focus.ringed(), nullptr);
        save(scene.window(), "settings-keyboard-page-" + suffix);
    }
}

// The window as it first opens on laptop screens, fitted to what the panel
// leaves of them.
TEST_F(GalleryTest, SettingsWindowFirstOpenOnSmallScreens)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        // Two screen sizes, both other than the default, so the panel takes 30 from the foot of
        // each.
        for (const QSize screen : {QSize(1280, 720), QSize(1366, 768)}) {
            SettingsScene scene(appearance, screen);
            scene.settle();
            const QString name = QStringLiteral("settings-first-open-%1x%2-").arg(screen.width()).arg(screen.height());
            save(scene.window(), name + suffix);
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
        }
    }
}

TEST_F(GalleryTest, PageChromePieces)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        SettingsScene scene(appearance);
        Theme& theme = scene.ui.theme;

        Surface sheet(theme, Theme::page);
        auto* stack = new QVBoxLayout(&sheet);
        stack->setContentsMargins(0, 0, 0, 24);
        stack->setSpacing(0);
        // A header with a long subtitle and two trailing controls.
        auto* header = new PageHeader(theme, nullptr, "Rules",
            QString("Where links go, and how many took each path, and a good deal more than fits"));
        header->addTrailing(new QNTextField(theme, "Search", 12, [] {}));
        auto* add = new QNButton(theme, "New rule", {Kind::primary, true, true});
        add->setSymbol("plus");
        header->addTrailing(add);
        stack->addWidget(header);
        // Two more headers: one with a short subtitle, one with none.
        stack->addWidget(new PageHeader(theme, nullptr, "General", QString("Startup, privacy and help")));
        stack->addWidget(new PageHeader(theme, nullptr, "Tray"));

        // A column at most 600 wide, held at 330 high.
        auto* column = new PageColumn(600);
        column->setFixedHeight(330);
        column->addWidget(new QNSec(theme, "A page column, 600 wide at most, centred"));
        auto* card = new QNGroup(theme);
        auto* row = new QNRow(theme, true);
        row->addWidget(new QNLabel(theme, "A row in a card", QString("its second line")), 1);
        row->addWidget(new QNSwitch(theme));
        card->addWidget(row);
        column->addWidget(card);

        auto* rows = new QWidget;
        auto* rowStack = new QHBoxLayout(rows);
        rowStack->setContentsMargins(0, 0, 0, 0);
        rowStack->setSpacing(12);
        // Three nav rows: at rest, under the pointer, and chosen.
        for (int state = 0; state < 3; ++state) {
            auto* nav = new NavRow(theme);
            nav->setFixedWidth(180);
            nav->addWidget(new QLabel(state == 0 ? "At rest" : state == 1 ? "Under the pointer" : "Chosen"));
            if (state == 1)
                test::hover(nav);
            nav->setOn(state == 2);
            rowStack->addWidget(nav);
        }
        rowStack->addStretch();
        column->addWidget(new QNSec(theme, "Sidebar rows"));
        column->addWidget(rows);

        auto* dots = new QWidget;
        auto* dotStack = new QHBoxLayout(dots);
        dotStack->setContentsMargins(0, 0, 0, 0);
        std::vector<PulseDot*> pulses;
        for (int phase = 0; phase < 3; ++phase) {
            // The first two dots are amber with an amber halo, the third green.
            pulses.push_back(new PulseDot(
                theme, phase == 2 ? Theme::green : Theme::amber, phase == 2 ? Theme::greenTint : Theme::amberHalo));
            dotStack->addWidget(pulses.back());
        }
        // Two identical wordmark links, one of which gets the pointer.
        auto* mark
            = new WordmarkLink(theme, *scene.model, "WordmarkCorvel", 8.5, "https://corvel.example/", "corvel.example");
        auto* hoveredMark
            = new WordmarkLink(theme, *scene.model, "WordmarkCorvel", 8.5, "https://corvel.example/", "corvel.example");
        dotStack->addSpacing(24);
        dotStack->addWidget(mark);
        dotStack->addSpacing(12);
        dotStack->addWidget(hoveredMark);
        dotStack->addStretch();
        column->addWidget(new QNSec(theme, "Status dots breathing in, half way, out; the wordmark, under the pointer"));
        column->addWidget(dots);
        stack->addWidget(column);

        // The nav rows hold plain QLabels, which draw with the palette's WindowText, so the
        // sheet's palette carries the theme's ink colour.
        QPalette ink = sheet.palette();
        ink.setColor(QPalette::WindowText, theme.color(Theme::ink));
        sheet.setPalette(ink);
        sheet.resize(900, 500);
        sheet.show();
        test::hover(hoveredMark);
        // The dots shown at different moments stand at different breaths.
        for (PulseDot* pulse : pulses) {
            // Hidden first, so each dot starts its breath when it is shown below.
            pulse->hide();
        }
        // Shown 800, 800 and 200 ms apart, so by the shot the first has run 1800 ms, the second
        // 1000 and the third 200.
        pulses[0]->show();
        scene.ui.advance(800ms);
        pulses[1]->show();
        scene.ui.advance(800ms);
        pulses[2]->show();
        scene.ui.advance(200ms);
        // Drawn by hand before the shot.
        test::drawFrame(sheet);
        save(sheet, "settings-chrome-" + suffix);
        EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/settings-chrome-" + suffix + ".png"));
    }
}

TEST_F(GalleryTest, MoveWindowInEachState)
{
    // The program's own icon, from the source folder.
    const QString icon = QUARN_TEST_SOURCE_DIR "/src/resources/Quarn.svg";
    const std::string there = "/home/ana/Applications/Quarn.app";
    // `tab` defaults to false; only the keyboard state sets it.
    const struct {
        const char* name;
        MoveState::Kind kind;
        std::optional<std::string> error;
        bool working;
        bool hoverPrimary;
        bool tab = false;
    } states[] = {
        {"move", MoveState::Kind::move(), std::nullopt, false, true},
        {"move-keyboard", MoveState::Kind::move(), std::nullopt, false, false, true},
        {"move-working", MoveState::Kind::move(), std::nullopt, true, false},
        {"move-failed", MoveState::Kind::move(),
            "Couldn’t move Quarn: Error when getting information for file “/home/ana/Applications/Quarn.app”: "
            "Permission denied",
            false, false},
        {"already-there", MoveState::Kind::alreadyThere(there), std::nullopt, false, false},
        {"already-there-failed", MoveState::Kind::alreadyThere(there), "Couldn’t open it: No such file or directory",
            false, false},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        GalleryTheme ui(appearance);
        const KeyboardFocus focus(ui.theme);
        for (const auto& state : states) {
            // The window needs a controller only for its answers, which no one gives here.
            MoveToApplications controller(Platform{}, nullptr);
            // The state is set before the window is built, so the window opens in it.
            controller.state().setKind(state.kind);
            controller.state().setError(state.error);
            controller.state().setWorking(state.working);
            // The window is given an empty screen layout.
            MoveWindow window(ui.theme, controller, icon, [] { return ScreenLayout(); });
            // Open in front, as the offer opens it: close in colour, the
            // other two unavailable.
            window.present();
            // The window must come to the front and be active. If it does not, a failure is
            // recorded but the test goes on.
            EXPECT_TRUE(test::processEventsUntil([&] { return window.isActiveWindow(); }));
            // One state puts the pointer on the primary button; another presses Tab.
            if (state.hoverPrimary)
                test::hover(window.view()->primaryButton());
            if (state.tab)
                test::keyInWindow(window, Qt::Key_Tab);
            ui.advance(1s);
            test::drawFrame(window);
            const QString name = QString("move-offer-") + state.name + "-" + suffix;
            save(window, name);
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + ".png"));
        }
    }
}

TEST_F(GalleryTest, TrayWindowInEachState)
{
    // Each state prepares a new machine and its window before the window pops up.
    const struct {
        const char* name;
        std::function<void(test::MenuMachine&, MenuWindow&)> prepare;
    } states[] = {
        {"no-links", [](test::MenuMachine&, MenuWindow&) {}},
        // Five links, the second one open, the pointer on the settings item.
        {"recent",
            [](test::MenuMachine& machine, MenuWindow& window) {
                // Five links are sent, then the view is refreshed so its rows show them.
                machine.sendFive();
                MenuBarView& view = *window.view();
                view.refresh();
                // The second recent row is expanded, and the pointer put on the settings item.
                view.toggleOpen(view.recentRows().at(1)->link());
                test::hover(view.settingsItem());
            }},
        // Links as their browsers' address bars show them: Unicode hosts
        // (a look-alike stays ASCII) and decoded paths.
        {"readable-links",
            [](test::MenuMachine& machine, MenuWindow&) {
                machine.send("https://xn--bcher-kva.example/idn", test::chatApp);
                machine.send("https://example.org/p%C3%A4th/caf%C3%A9?q=%C3%A4", test::mailApp);
                // One link with no known source.
                machine.send("https://files.example/a%20b%20c", std::nullopt);
                machine.send("https://xn--e1afmkfd.xn--p1ai/%D0%BD%D0%BE%D0%B2%D0%BE%D1%81%D1%82%D0%B8", test::chatApp);
                machine.send("https://xn--pypal-4ve.com/login", test::mailApp);
            }},
        // Every kind of problem at once.
        {"problems",
            [](test::MenuMachine& machine, MenuWindow&) {
                // Four problems at once: not the default browser, a failed profile, a browser
                // gone, and a rules file that does not parse.
                machine.harness.setDefaultBrowser(false);
                machine.model->addProblem(Problem::profileFailed(test::chromeWork.app), false);
                machine.model->addProblem(Problem::browserGone(test::firefoxBrowser.app), false);
                machine.harness.writeRules("{\"version\": 1,\n  \"rules\": [\n    {\"id\": }\n  ]\n}");
                machine.model->reloadRules();
            }},
        {"paused",
            [](test::MenuMachine& machine, MenuWindow&) {
                machine.sendFive();
                // Paused with no length given.
                machine.model->pause(std::nullopt);
            }},
        // On a desktop that hides held keys, with Shift the trigger.
        {"trigger-unseen",
            [](test::MenuMachine& machine, MenuWindow&) {
                machine.sendFive();
                machine.model->addProblem(Problem::triggerUnseen("shift"), false);
            }},
        // The journal's disk is full.
        {"journal-unwritable",
            [](test::MenuMachine& machine, MenuWindow&) {
                machine.sendFive();
                machine.model->addProblem(Problem::journalUnwritable("No space left on device"), false);
            }},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        for (const auto& state : states) {
            test::MenuMachine machine(appearance);
            // The window is made, then prepared, then popped up, so it opens with whatever the
            // preparation left.
            auto window = machine.makeWindow(true);
            state.prepare(machine, *window);
            window->popUp(QRect(), {});
            // The test stops if the window did not show.
            ASSERT_TRUE(window->isVisible()) << state.name;
            machine.ui.advance(1s);
            test::drawFrame(*window);
            const QString name = QString("tray-window-") + state.name + "-" + suffix;
            save(*window, name);
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + ".png"));
        }
    }
}

// A settings window on a large screen over a machine of `Machine`'s kind,
// with the frames of its animations run to their end.
template <typename Machine> struct PageScene {
    explicit PageScene(Appearance appearance)
        : ui(appearance)
    {
    }

    // The screen is 2000 × 1400, all of it free. `model` must be set before this is called, since
    // it is dereferenced here.
    void open(SettingsPage shown)
    {
        settings = std::make_unique<SettingsWindow>(ui.theme, machine.harness.defaults, false, [] {
            return ScreenLayout{
                .screens = {{QRect(0, 0, 2000, 1400), QRect(0, 0, 2000, 1400)}}, .main = 0, .pointer = {}};
        });
        settings->show(*model, shown);
    }
    QWidget& window() const { return *settings->window(); }
    void resize(int width, int height)
    {
        window().resize(width, height);
        settle();
    }
    // Three rounds of two seconds, each drawing a frame and delivering events, so whatever one
    // round's layout starts has ended by the last.
    void settle()
    {
        for (int pass = 0; pass < 3; ++pass) {
            ui.advance(2s);
            test::drawFrame(window());
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }

    GalleryTheme ui;
    Machine machine;
    // Null until the scene starts its machine; the machine owns the model.
    AppModel* model = nullptr;
    std::unique_ptr<SettingsWindow> settings;
};

// The settings window on the General page of a machine with three
// browsers, rules, a week of links and a few journal entries.
struct GeneralScene : PageScene<test::GeneralMachine> {
    explicit GeneralScene(Appearance appearance, bool isDefault = true)
        : PageScene(appearance)
    {
        // Set before the start, so the model starts with it.
        machine.harness.setDefaultBrowser(isDefault);
        model = &machine.start(test::RulesMachine::twelveRules(), Target::safari(), test::RulesMachine::twelveCounts());
        const Date now = machine.harness.clock.now();
        // Five journal entries, each a given number of minutes before the clock's now.
        const struct {
            int minutesAgo;
            const char* text;
            const char* host;
            const char* path;
        } entries[] = {
            {95, "Rule 2 → Firefox", "github.com", "/quarn/issues/42"},
            {61, "No rule matched → Safari", "news.example.org", "/2026/01/a-rather-long-story-about-links"},
            {40, "Rule 1 → Red Browser", "docs.example.com", "/design/review"},
            {12, "Picked Firefox · Work", "wiki.example.com", "/team/handbook"},
            {3, "Rule 6 → Safari", "localhost", "/dashboard"},
        };
        for (const auto& entry : entries)
            model->journal().append(LogEntry{now - std::chrono::minutes(entry.minutesAgo), entry.text,
                std::string(entry.host), std::string(entry.path)});
        // Opened, sized and given fixed locale texts before settling.
        open(SettingsPage::general);
        window().resize(1120, 900);
        // UTC and US English, so the times and dates read the same on any machine.
        page()->setLocaleTexts(LocaleTexts(*Calendar::named("UTC"), "en_US"));
        settle();
    }

    // Null when another page is shown.
    GeneralPage* page() const { return qobject_cast<GeneralPage*>(settings->view()->page()); }
    void scrollTo(double fraction)
    {
        QScrollBar* bar = page()->column()->verticalScrollBar();
        // A fraction of the scroll range: with a maximum of 1200, 0.45 gives 540.
        bar->setValue(static_cast<int>(bar->maximum() * fraction));
        settle();
    }
};

// The General page from top to bottom, one with things to attend to
// (not the default browser, paused, rules.json broken, an import refused,
// notifications off, counting off, detailed logging for a day), and its
// pause menu.
TEST_F(GalleryTest, RendersTheGeneralPage)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        {
            GeneralScene scene(appearance);
            save(scene.window(), "general-top-" + suffix);
            scene.scrollTo(0.5);
            save(scene.window(), "general-middle-" + suffix);
            scene.scrollTo(1.0);
            save(scene.window(), "general-bottom-" + suffix);

            // Menus are filled when asked, so fillPauseMenu runs before the menu opens.
            scene.page()->fillPauseMenu();
            QMenu* menu = scene.page()->pausePopup()->menu();
            menu->popup(QPoint(0, 0));
            QApplication::processEvents();
            save(*menu, "general-pause-menu-" + suffix);
            menu->close();
        }
        {
            GeneralScene scene(appearance, false);
            test::ModelHarness& harness = scene.machine.harness;
            // Paused for 3600 seconds.
            scene.model->pause(Seconds(3600));
            harness.defaults.set("notifications", "off");
            harness.defaults.set("countLinks", false);
            // The answer pushed here is replaced at once by the import file's path, so importRules
            // gets that file as the panel's one answer.
            harness.filePanels.answers.push_back("/nowhere/rules.json");
            // An import file that does not parse, so the import is refused.
            harness.writeInConfig("import.json", "{\"version\": 1, \"rules\": [ {\"from\": ] }");
            harness.filePanels.answers.back() = (harness.configFolder() / "import.json").string();
            scene.page()->importRules();
            // The rules file is broken after the import, then reloaded.
            harness.writeRules("{\n  \"version\": 1,\n  \"rules\": [\n    {\"from\": }\n  ]\n}\n");
            scene.model->reloadRules();
            scene.page()->fillDetailedLogMenu();
            // The second action of the detailed-log menu is triggered.
            scene.page()->detailedLogPopup()->menu()->actions().at(1)->trigger();
            scene.settle();
            save(scene.window(), "general-attention-top-" + suffix);
            scene.scrollTo(0.45);
            save(scene.window(), "general-attention-middle-" + suffix);
        }
        {
            // A fallback with a long name, and Contact Support pressed where
            // no mail app is set up.
            GeneralScene scene(appearance);
            // A browser with a very long name, made the fallback below.
            scene.machine.harness.makeBrowser(
                "Company Example Collaboration Suite Desktop Browser for Enterprise Deployments", "com.example.suite");
            scene.model->refreshBrowsers();
            scene.model->editRules([](RulesFile& rules) {
                rules.fallback = Target{"com.example.suite", std::nullopt};
            });
            // The mail app refuses, so Contact Support fails.
            scene.machine.mail.takes = false;
            scene.page()->contactSupport();
            // 860 wide, so the long name has to be cut.
            scene.resize(860, 900);
            save(scene.window(), "general-long-fallback-" + suffix);
            scene.scrollTo(0.75);
            save(scene.window(), "general-support-no-mail-" + suffix);
        }
        for (const char* name : {"general-top-", "general-bottom-", "general-attention-top-", "general-long-fallback-",
                 "general-support-no-mail-"})
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
    }
}

// The report sheet as it opens and after a failed Email with the log left
// out; the import sheet with a gap of each kind, one chosen; the
// confirmation before the history is cleared.
TEST_F(GalleryTest, RendersTheGeneralPageSheets)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        {
            GeneralScene scene(appearance);
            scene.page()->showReport();
            scene.settle();
            save(scene.window(), "general-report-sheet-" + suffix);
            ReportSheet* sheet = scene.page()->reportSheet();
            ASSERT_NE(sheet, nullptr);
            // Two part checks are clicked, toggling them, before Email runs with the mail app
            // refusing.
            sheet->partCheck(3)->click();
            sheet->partCheck(0)->click();
            scene.machine.mail.takes = false;
            sheet->email();
            scene.settle();
            save(scene.window(), "general-report-sheet-failed-" + suffix);
        }
        {
            GeneralScene scene(appearance);
            RulesFile file;
            file.rules = test::RulesMachine::twelveRules();
            // Four gaps of three kinds. The last field lists the indices of the rules each gap
            // touches.
            const std::vector<ImportGap> gaps{
                {ImportGap::Kind::missingApp, "com.vivaldi.Vivaldi", "", {0, 3, 6}},
                {ImportGap::Kind::missingProfile, "org.mozilla.firefox", "Travel", {1}},
                {ImportGap::Kind::missingSource, "com.tinyspeck.slackmacgap", "", {2, 4, 5, 9}},
                {ImportGap::Kind::missingApp, "com.microsoft.edgemac", "", {7}},
            };
            // Setting a pending import opens the import sheet on the page.
            scene.model->setPendingImport(PendingImport{"gallery", file, gaps});
            scene.settle();
            // The test stops if no sheet came up.
            ImportSheet* sheet = scene.page()->importSheet();
            ASSERT_NE(sheet, nullptr);
            // The fourth gap is given an empty choice.
            sheet->choose(3, std::nullopt);
            scene.settle();
            save(scene.window(), "general-import-sheet-" + suffix);
            // The second gap's menu is filled before it is opened.
            sheet->fillMenu(1);
            QMenu* menu = sheet->gapPopup(1)->menu();
            menu->popup(QPoint(0, 0));
            QApplication::processEvents();
            save(*menu, "general-import-menu-" + suffix);
            menu->close();
        }
        {
            // One gap whose default is a fallback with a long name: cut short
            // in the sheet's width.
            GeneralScene scene(appearance);
            // As in the General page test: a fallback with a long name.
            scene.machine.harness.makeBrowser(
                "Company Example Collaboration Suite Desktop Browser for Enterprise Deployments", "com.example.suite");
            scene.model->refreshBrowsers();
            scene.model->editRules([](RulesFile& rules) {
                rules.fallback = Target{"com.example.suite", std::nullopt};
            });
            RulesFile file;
            file.rules = test::RulesMachine::twelveRules();
            // A single missing-app gap, touching the first rule.
            scene.model->setPendingImport(
                PendingImport{"long", file, {{ImportGap::Kind::missingApp, "com.vivaldi.Vivaldi", "", {0}}}});
            scene.settle();
            ASSERT_NE(scene.page()->importSheet(), nullptr);
            save(scene.window(), "general-import-sheet-long-name-" + suffix);
        }
        {
            // One gap: the sheet fits without scrolling.
            GeneralScene scene(appearance);
            RulesFile file;
            file.rules = test::RulesMachine::twelveRules();
            scene.model->setPendingImport(
                PendingImport{"one", file, {{ImportGap::Kind::missingApp, "com.vivaldi.Vivaldi", "", {0}}}});
            scene.settle();
            ASSERT_NE(scene.page()->importSheet(), nullptr);
            save(scene.window(), "general-import-sheet-one-gap-" + suffix);
        }
        {
            GeneralScene scene(appearance);
            // Asks to clear the history, which shows the confirmation.
            scene.page()->confirmClearHistory();
            scene.settle();
            save(scene.window(), "general-clear-history-" + suffix);
        }
        for (const char* name : {"general-report-sheet-", "general-report-sheet-failed-", "general-import-sheet-",
                 "general-import-sheet-long-name-", "general-clear-history-"})
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
    }
}

// The settings window on the Browsers or Picker page of a machine with
// three browsers (Chromium with three profiles, Firefox with two, the
// system's browser) and a chat app, and rules that use some of them.
struct BrowsersScene : PageScene<test::BrowsersMachine> {
    // With `longNames`, an app with a long name joins, Chromium's work
    // profile is named like a long e-mail address, and it is the fallback.
    // `session`: the desktop session, an X11 one without it.
    BrowsersScene(Appearance appearance, SettingsPage shown, bool isDefault = true, bool longNames = false,
        const DesktopSession* session = nullptr)
        : PageScene(appearance)
    {
        machine.harness.platform.session = session;
        // The program's images are copied into the harness's bundle, so the pages find them.
        test::copyProgramImages(machine.harness.quarnBundle);
        machine.harness.setDefaultBrowser(isDefault);
        if (longNames) {
            // A long-named app with its version and colour.
            machine.makeApp("Company Example Collaboration Suite Desktop Browser for Enterprise Deployments",
                "com.example.suite", "124.0.6367.91", QColor(0x3A, 0x9A, 0x5B));
            // The Default profile is renamed to a long address; with `longNames` it is also the
            // fallback's profile.
            machine.harness.writeInAppSupport("Chromium/Local State",
                R"({"profile": {"info_cache": {"Default": {"name":)"
                R"( "firstname.middlename.lastname@company-example-international-holdings.com"},)"
                R"( "Profile 1": {"name": "Personal"}, "Profile 2": {"name": "Side project"}}}})");
        }
        // Four rules: two profiles of one browser, one browser without a profile, and the chat app
        // with false as its last argument.
        model = &machine.start(
            {
                test::BrowsersMachine::rule("r1", Target{test::chromiumID, "Default"}),
                test::BrowsersMachine::rule("r2", Target{test::chromiumID, "Profile 1"}),
                test::BrowsersMachine::rule("r3", Target{test::firefoxID, std::nullopt}),
                test::BrowsersMachine::rule("r4", Target{test::chatID, std::nullopt}, false),
            },
            longNames ? Target{test::chromiumID, "Default"} : Target::safari());
        open(shown);
    }

    // The page shown at the moment; callers cast it to the type they expect.
    QWidget* page() const { return settings->view()->page(); }
};

// Both pages wide and narrow; the Browsers page again while Quarn is not
// the default, with a profile hidden and the rescan just done; the Picker
// page with an entry hidden, another order and a row half-way through a
// drag, and its trigger menu.
TEST_F(GalleryTest, RendersTheBrowsersAndPickerPages)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        // Both pages are shot the same way: wide, narrow, and narrow scrolled to the bottom.
        for (const auto& [page, name] : {std::pair{SettingsPage::browsers, QString("browsers")},
                 std::pair{SettingsPage::picker, QString("picker-page")}}) {
            BrowsersScene scene(appearance, page);
            scene.resize(1320, 940);
            save(scene.window(), name + "-wide-" + suffix);
            scene.resize(760, 940);
            save(scene.window(), name + "-narrow-" + suffix);
            // The first scroll area under the page; the test stops if there is none.
            auto* column = scene.page()->findChild<QScrollArea*>();
            ASSERT_NE(column, nullptr);
            column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
            scene.settle();
            save(scene.window(), name + "-narrow-bottom-" + suffix);
        }
        {
            BrowsersScene scene(appearance, SettingsPage::browsers, false);
            // One profile is hidden from the picker, and the profile failure is set to the
            // fallback.
            scene.machine.harness.defaults.set("pickerHidden", test::chromiumID + "/Profile 2");
            scene.machine.harness.defaults.set("profileFailure", "fallback");
            auto* page = qobject_cast<BrowsersPage*>(scene.page());
            ASSERT_NE(page, nullptr);
            // The rescan is pressed and the harness's scheduler moved on 900 ms, so the page shows
            // it just done.
            page->rescan().press();
            scene.machine.harness.scheduler.advance(std::chrono::milliseconds(900));
            scene.resize(960, 940);
            save(scene.window(), "browsers-attention-" + suffix);
            // The profile-failure menu is filled, opened, saved and closed.
            page->fillProfileFailureMenu();
            QMenu* menu = page->profileFailurePopup()->menu();
            menu->popup(QPoint(0, 0));
            QApplication::processEvents();
            save(*menu, "browsers-profile-failure-menu-" + suffix);
            menu->close();
        }
        {
            // Names too long for their lines are cut short; the version,
            // the switches and the fallback's chevron stay.
            BrowsersScene scene(appearance, SettingsPage::browsers, true, true);
            scene.resize(760, 1100);
            save(scene.window(), "browsers-long-names-" + suffix);
        }
        {
            BrowsersScene scene(appearance, SettingsPage::picker);
            UserDefaults& defaults = scene.machine.harness.defaults;
            // The trigger, start, copies, hidden entry and order are set before the shot.
            defaults.set("pickerTrigger", "always");
            defaults.set("pickerStart", "first");
            defaults.set("pickerCopies", false);
            defaults.set("pickerHidden", test::chatID);
            defaults.set("pickerOrder", test::firefoxID + "/Personal\n" + Target::safari().app);
            scene.resize(1320, 940);
            auto* page = qobject_cast<PickerPage*>(scene.page());
            ASSERT_NE(page, nullptr);
            PickerOrderList* list = page->orderList();
            // The second row is dragged part way.
            PickerOrderRow* row = list->rows().at(1);
            list->dragChanged(62, row->key(), 1);
            scene.ui.advance(1s);
            test::drawFrame(scene.window());
            QApplication::processEvents();
            save(scene.window(), "picker-page-dragging-" + suffix);
            page->fillTriggerMenu();
            QMenu* menu = page->triggerPopup()->menu();
            menu->popup(QPoint(0, 0));
            QApplication::processEvents();
            save(*menu, "picker-page-trigger-menu-" + suffix);
            menu->close();
        }
        // On GNOME as a Wayland client: no held keys, the desktop places the
        // picker; on KDE through Xwayland: Shift in X11 apps only, and the
        // pointer known over them only. Then the trigger menu of the first.
        const DesktopSession gnome(DesktopSession::Traits{
            DesktopSession::Kind::wayland, DesktopSession::Desktop::gnome, DesktopSession::Windows::wayland});
        const DesktopSession kde(DesktopSession::Traits{
            DesktopSession::Kind::wayland, DesktopSession::Desktop::kde, DesktopSession::Windows::xwayland});
        for (const auto& [session, name] :
            {std::pair{&gnome, QString("picker-page-wayland-")}, std::pair{&kde, QString("picker-page-xwayland-")}}) {
            BrowsersScene scene(appearance, SettingsPage::picker, true, false, session);
            scene.resize(1320, 940);
            save(scene.window(), name + "wide-" + suffix);
            scene.resize(760, 940);
            save(scene.window(), name + "narrow-" + suffix);
            // Only the first session goes on to its trigger menu and the unmatched trigger.
            if (session != &gnome)
                continue;
            auto* page = qobject_cast<PickerPage*>(scene.page());
            ASSERT_NE(page, nullptr);
            page->fillTriggerMenu();
            QMenu* menu = page->triggerPopup()->menu();
            menu->popup(QPoint(0, 0));
            QApplication::processEvents();
            save(*menu, name + "trigger-menu-" + suffix);
            menu->close();
            // The trigger is changed, then the window resized so the page settles into it.
            scene.machine.harness.defaults.set("pickerTrigger", "unmatched");
            scene.resize(1320, 940);
            save(scene.window(), name + "unmatched-" + suffix);
        }
        for (const char* name : {"browsers-wide-", "browsers-narrow-", "picker-page-wide-", "picker-page-narrow-",
                 "browsers-attention-", "browsers-long-names-", "picker-page-dragging-", "picker-page-wayland-wide-",
                 "picker-page-xwayland-wide-", "picker-page-wayland-unmatched-"})
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
    }
}

// The Picker page's preview in each state: idle (as it comes, and once its
// link's ring rests), the link held, the mock picker open with the pointer
// on its second row, the toast, each step of the "Show me" run (with Shift
// and with Alt), the picker switched off, in the middle of the screen with
// neither the remember box nor Ctrl+C, and with each of them alone.
TEST_F(GalleryTest, RendersThePickerPreviewInEachState)
{
    using Steps = std::vector<std::pair<std::chrono::milliseconds, QString>>;
    const struct {
        const char* name;
        std::function<void(UserDefaults&)> settings;
        std::function<void(PickerPreviewState&)> act;
        Steps run; // "Show me", shot at each time
    } states[] = {
        {"idle", {}, {}, {}},
        {"holding", {}, [](PickerPreviewState& state) { state.linkPressing(true); }, {}},
        {"open", {},
            [](PickerPreviewState& state) {
                state.linkOpened();
                state.hoverRow(1);
            },
            {}},
        {"picked", {}, [](PickerPreviewState& state) { state.pick("Firefox"); }, {}},
        {"off", [](UserDefaults& defaults) { defaults.set("pickerTrigger", "never"); }, {}, {}},
        {"center",
            [](UserDefaults& defaults) {
                defaults.set("pickerTrigger", "always");
                defaults.set("pickerPlacement", "center");
                defaults.set("pickerOffersRule", false);
                defaults.set("pickerCopies", false);
            },
            [](PickerPreviewState& state) { state.linkOpened(); }, {}},
        // Each switch alone, the pointer on the last row.
        {"open-last-row-remember", [](UserDefaults& defaults) { defaults.set("pickerCopies", false); },
            [](PickerPreviewState& state) {
                state.linkOpened();
                state.hoverRow(4);
            },
            {}},
        {"center-copy",
            [](UserDefaults& defaults) {
                defaults.set("pickerPlacement", "center");
                defaults.set("pickerOffersRule", false);
            },
            [](PickerPreviewState& state) { state.linkOpened(); }, {}},
        {"run", {}, {},
            Steps{{500ms, "key"}, {1500ms, "click"}, {2800ms, "move"}, {3300ms, "press"}, {4000ms, "opened"},
                {6000ms, "second-row"}, {7000ms, "toast"}}},
        {"run-alt", [](UserDefaults& defaults) { defaults.set("pickerTrigger", "option"); }, {},
            Steps{{500ms, "key"}, {3300ms, "press"}}},
        {"run-always", [](UserDefaults& defaults) { defaults.set("pickerTrigger", "always"); }, {},
            Steps{{500ms, "click"}, {1600ms, "move"}}},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        for (const auto& state : states) {
            BrowsersScene scene(appearance, SettingsPage::picker);
            if (state.settings)
                state.settings(scene.machine.harness.defaults);
            scene.resize(1320, 940);
            auto* page = qobject_cast<PickerPage*>(scene.page());
            ASSERT_NE(page, nullptr);
            PickerPreview& preview = *page->preview();
            // The act runs on the preview's state, and the scene settles so its effect is drawn.
            if (state.act) {
                state.act(preview.state());
                scene.settle();
            }
            const QString name = QString("picker-preview-") + state.name;
            // States without a run are saved once; only the untouched idle state is also saved a
            // minute later.
            if (state.run.empty()) {
                save(preview, name + "-" + suffix);
                if (!state.act && !state.settings) {
                    // Long after: the link's ring at rest.
                    scene.ui.advance(1min);
                    scene.settle();
                    save(preview, name + "-rested-" + suffix);
                }
                continue;
            }
            // The run's times count from its start, and each step advances the scheduler by the
            // difference from the last. The first run moves on 500, 1000, 1300, 500, 700, 2000 and
            // 1000 ms.
            preview.state().showMe();
            std::chrono::milliseconds at{0};
            for (const auto& [time, step] : state.run) {
                scene.machine.harness.scheduler.advance(time - at);
                at = time;
                scene.settle();
                save(preview, name + "-" + step + "-" + suffix);
            }
        }
        for (const char* name : {"picker-preview-idle-", "picker-preview-idle-rested-", "picker-preview-open-",
                 "picker-preview-run-press-", "picker-preview-off-"})
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
    }
}

// The Menu bar page with the icon shown and hidden, wide and stacked; ten
// examples with another glyph; the user's own links with today's count
// left out.
TEST_F(GalleryTest, RendersTheMenuBarPage)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        {
            BrowsersScene scene(appearance, SettingsPage::menuBar);
            scene.resize(1320, 940);
            save(scene.window(), "menubar-page-wide-" + suffix);
            scene.resize(760, 940);
            save(scene.window(), "menubar-page-narrow-" + suffix);
            scene.resize(1320, 940);
            auto* page = qobject_cast<MenuBarPage*>(scene.page());
            ASSERT_NE(page, nullptr);
            // Filled before opening.
            page->fillRecentMenu();
            QMenu* menu = page->recentPopup()->menu();
            menu->popup(QPoint(0, 0));
            QApplication::processEvents();
            save(*menu, "menubar-page-recent-menu-" + suffix);
            menu->close();
            // With the desktop's panel at the foot of the screen.
            page->preview()->setPanelEdge(ScreenArea::PanelEdge::bottom);
            save(*page->preview(), "menubar-preview-bottom-panel-" + suffix);
            page->shownSwitch()->click();
            scene.settle();
            save(*page->preview(), "menubar-preview-hidden-bottom-panel-" + suffix);
            page->preview()->setPanelEdge(ScreenArea::PanelEdge::top);
            save(scene.window(), "menubar-page-hidden-" + suffix);
            save(*page->preview(), "menubar-preview-hidden-" + suffix);
        }
        {
            BrowsersScene scene(appearance, SettingsPage::menuBar);
            // Ten recent links and a different icon.
            scene.machine.harness.defaults.set("recentCount", 10);
            scene.machine.harness.defaults.set("menuBarIcon", "globe");
            scene.resize(1320, 1100);
            auto* page = qobject_cast<MenuBarPage*>(scene.page());
            ASSERT_NE(page, nullptr);
            save(scene.window(), "menubar-page-ten-examples-" + suffix);
            save(*page->preview(), "menubar-preview-ten-examples-" + suffix);
        }
        {
            BrowsersScene scene(appearance, SettingsPage::menuBar);
            UserDefaults& defaults = scene.machine.harness.defaults;
            // The count is left out, another icon is set, and three links are handled from two
            // sources, one of them a mail link.
            defaults.set("countInMenu", false);
            defaults.set("menuBarIcon", "split");
            scene.model->handle(*Url::parse("https://docs.example/design/review"), Source::app(test::chatID));
            scene.model->handle(*Url::parse("https://news.example/today"), Source::unknown());
            scene.model->handle(*Url::parse("mailto:someone@example.org"), Source::app(test::chatID));
            scene.resize(1320, 940);
            auto* page = qobject_cast<MenuBarPage*>(scene.page());
            ASSERT_NE(page, nullptr);
            save(*page->preview(), "menubar-preview-own-links-" + suffix);
        }
        {
            // Where the desktop hides Alt at a click on the icon.
            const DesktopSession kde(DesktopSession::Traits{
                DesktopSession::Kind::wayland, DesktopSession::Desktop::kde, DesktopSession::Windows::wayland});
            // A Wayland session on KDE, with Wayland windows.
            BrowsersScene scene(appearance, SettingsPage::menuBar, true, false, &kde);
            scene.resize(1320, 940);
            save(scene.window(), "menubar-page-wayland-" + suffix);
            scene.resize(760, 1100);
            save(scene.window(), "menubar-page-wayland-narrow-" + suffix);
        }
        {
            // Where a click on the icon opens its menu (GNOME's tray).
            const DesktopSession gnome(DesktopSession::Traits{
                DesktopSession::Kind::wayland, DesktopSession::Desktop::gnome, DesktopSession::Windows::xwayland});
            // A Wayland session on GNOME, with Xwayland windows.
            BrowsersScene scene(appearance, SettingsPage::menuBar, true, false, &gnome);
            scene.resize(1320, 940);
            save(scene.window(), "menubar-page-gnome-" + suffix);
            scene.resize(760, 1100);
            save(scene.window(), "menubar-page-gnome-narrow-" + suffix);
        }
        for (const char* name : {"menubar-page-wide-", "menubar-page-narrow-", "menubar-page-hidden-",
                 "menubar-preview-ten-examples-", "menubar-preview-own-links-", "menubar-page-wayland-",
                 "menubar-page-gnome-"})
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
    }
}

// The Updates section in every state of the updater that changes it,
// each reached through a fake network.
TEST_F(GalleryTest, RendersTheUpdatesSectionInEachState)
{
    using StateKind = Updater::State::Kind;
    // `before` runs before the updater is made; `after` runs once it has reached its state.
    const struct {
        const char* name;
        StateKind kind;
        std::function<void(test::UpdaterScene&)> before;
        std::function<void(test::UpdaterScene&)> after;
    } states[] = {
        {"not-checked", StateKind::idle, {}, {}},
        {"checked", StateKind::idle,
            [](test::UpdaterScene& scene) {
                // Last checked 30 hours before now: 30 × 3600 = 108000 seconds earlier.
                scene.defaults.set(Updater::lastCheckedKey, secondsSince1970(scene.clock.now()) - 30 * 3600.0);
            },
            {}},
        {"updated-from", StateKind::idle,
            [](test::UpdaterScene& scene) { scene.defaults.set(Updater::updatedFromKey, "1.2"); }, {}},
        {"checking", StateKind::checking, {}, {}},
        {"up-to-date", StateKind::upToDate, {}, {}},
        {"downloading", StateKind::downloading, {}, {}},
        {"ready", StateKind::ready, {}, {}},
        {"ready-manual-install", StateKind::ready, {},
            [](test::UpdaterScene& scene) { scene.defaults.set(Updater::autoUpdateKey, false); }},
        {"needs-newer-system", StateKind::needsNewerSystem, {}, {}},
        {"failed", StateKind::failed, {}, {}},
        {"manual", StateKind::manual, {}, {}},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        for (const auto& state : states) {
            GalleryTheme ui(appearance);
            test::UpdaterScene scene;
            // A fixed now, so the dates and times in the section read the same on every run.
            scene.clock.setNow(dateFromSeconds1970(1772800000)); // early March 2026, mid-morning
            if (state.before)
                state.before(scene);
            // Made after `before`, so the updater starts with those defaults.
            Updater& updater = scene.make();
            Surface window(ui.theme, Theme::page);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(24, 16, 24, 24);
            auto* section = new UpdatesSection(ui.theme, updater, scene.platform);
            section->setLocaleTexts(LocaleTexts(*Calendar::named("UTC"), "en_US"));
            layout->addWidget(section);
            // Shown only 10 high; it is fitted to its content after reaching the state.
            window.resize(648, 10);
            window.show();
            // The fake network drives the updater to the state; the test stops if it lands
            // elsewhere.
            scene.reach(state.kind);
            if (state.after)
                state.after(scene);
            ASSERT_EQ(updater.state().kind, state.kind) << state.name;
            window.resize(648, window.sizeHint().height());
            ui.advance(1s);
            QApplication::processEvents();
            save(window, QString("updates-") + state.name + "-" + suffix);
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/updates-" + state.name + "-" + suffix + ".png"));
        }
    }
}

TEST_F(GalleryTest, OnboardingPages)
{
    // `step` is the page shown, and `prepare` runs after it is set.
    const struct {
        const char* name;
        int step;
        std::function<void(test::OnboardingMachine&, OnboardingWindow&)> prepare;
    } states[] = {
        {"welcome", 0, [](test::OnboardingMachine&, OnboardingWindow&) {}},
        // Tab pressed: the ring on the first swatch.
        {"welcome-keyboard", 0,
            [](test::OnboardingMachine&, OnboardingWindow& window) {
                // Activated first, so Tab reaches the window.
                ASSERT_TRUE(test::activate(*window.window()));
                test::keyInWindow(*window.window(), Qt::Key_Tab);
            }},
        {"default-ask", 1, [](test::OnboardingMachine&, OnboardingWindow&) {}},
        // Asked, and the desktop has not answered yet.
        {"default-asking", 1,
            [](test::OnboardingMachine&, OnboardingWindow& window) {
                window.state().setAskingDefault(true);
                window.state().setAskedDefault(true);
            }},
        // Asked, and another browser is still the default.
        {"default-again", 1,
            [](test::OnboardingMachine& m, OnboardingWindow& window) {
                // Both web schemes are refused and then making the default is tried, so another
                // browser stays the default.
                m.harness.launchServices.refused = {"http", "https"};
                window.flow()->makeDefault();
            }},
        {"default-done", 1,
            [](test::OnboardingMachine& m, OnboardingWindow&) {
                // Made the default, then checked, so the page sees it.
                m.harness.setDefaultBrowser(true);
                m.model->checkDefault();
            }},
        // Two suggestions ticked, one of them holding three rules.
        {"starter", 2,
            [](test::OnboardingMachine&, OnboardingWindow& window) {
                // Ticks every suggestion of the developer group, and any whose rule comes from
                // test::slackApp.
                for (const auto& suggestion : window.flow()->suggestions()) {
                    if (suggestion.group == StarterGroup::developer || suggestion.rule().from == test::slackApp)
                        window.flow()->toggle(suggestion.id());
                }
            }},
        // Scrolled to the end: the last header pinned, no fade, no hint.
        {"starter-end", 2,
            [](test::OnboardingMachine& m, OnboardingWindow& window) {
                // Settled and drawn before scrolling, so the list has its size.
                m.settle();
                test::drawFrame(*window.window());
                auto* page = qobject_cast<StarterRulesPage*>(window.view()->page());
                ASSERT_NE(page, nullptr);
                page->list()->scrollToEnd();
            }},
        {"all-set", 3, [](test::OnboardingMachine&, OnboardingWindow&) {}},
        // The desktop's panel at the foot of the screen.
        {"all-set-bottom-panel", 3,
            [](test::OnboardingMachine&, OnboardingWindow& window) {
                auto* demo = window.window()->findChild<MenuBarDemoView*>();
                ASSERT_NE(demo, nullptr);
                demo->setPanelEdge(ScreenArea::PanelEdge::bottom);
            }},
        {"all-set-no-icon", 3,
            [](test::OnboardingMachine& m, OnboardingWindow&) {
                // The tray icon is hidden and notifications are off.
                m.harness.defaults.set("menuBarShown", false);
                m.harness.defaults.set("notifications", "off");
            }},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        for (const auto& state : states) {
            test::OnboardingMachine m(appearance);
            const KeyboardFocus focus(m.ui.theme);
            auto window = m.makeWindow();
            window->show(*m.model);
            // The step is set after the window is shown.
            window->state().setStep(state.step);
            state.prepare(m, *window);
            // Twice: what one frame starts (the list reaching its end) moves on in the next.
            for (int frame = 0; frame < 2; ++frame) {
                m.settle();
                test::drawFrame(*window->window());
            }
            const QString name = QString("onboarding-") + state.name + "-" + suffix;
            save(*window->window(), name);
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + ".png"));
        }
    }
}

// The pages that speak of Shift, on a desktop that hides held keys: the
// welcome page, and the all-set page before and after a trigger is chosen.
TEST_F(GalleryTest, OnboardingWithoutHeldKeys)
{
    const DesktopSession gnome(DesktopSession::Traits{
        DesktopSession::Kind::wayland, DesktopSession::Desktop::gnome, DesktopSession::Windows::wayland});
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        for (const auto& [name, step, trigger] : {std::tuple{"welcome", 0, ""}, std::tuple{"all-set", 3, ""},
                 std::tuple{"all-set-chosen", 3, "unmatched"}}) {
            test::OnboardingMachine m(appearance, true, true, &gnome);
            // An empty trigger leaves the setting as it is; the first character tells which case
            // applies.
            if (*trigger)
                m.harness.defaults.set("pickerTrigger", trigger);
            auto window = m.makeWindow();
            window->show(*m.model);
            window->state().setStep(step);
            for (int frame = 0; frame < 2; ++frame) {
                m.settle();
                test::drawFrame(*window->window());
            }
            const QString shot = QString("onboarding-wayland-") + name + "-" + suffix;
            save(*window->window(), shot);
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + shot + ".png"));
        }
    }
}

TEST_F(GalleryTest, OnboardingStarterPageWithoutSuggestions)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        test::OnboardingMachine m(appearance, false, false);
        auto window = m.makeWindow();
        window->show(*m.model);
        // Goes straight to the starter rules step.
        window->state().setStep(OnboardingState::starterRules);
        m.settle();
        test::drawFrame(*window->window());
        save(*window->window(), "onboarding-starter-empty-" + suffix);
    }
}

TEST_F(GalleryTest, RendersTheAppChooser)
{
    // The desktop of a machine with a few apps, their icons from this
    // machine's icon theme where it has them and the generic one otherwise.
    test::ThrowawayMachine machine;
    // The data folder is made before the symlink goes into it.
    std::filesystem::create_directories(machine.dataDir());
    std::error_code error;
    // Linked with an error code, so a host without that folder does not make the test throw.
    std::filesystem::create_directory_symlink("/usr/share/icons", machine.dataDir() / "icons", error);
    // Desktop entries given by id, name and icon; one has no icon at all.
    const struct {
        const char* id;
        const char* name;
        const char* icon;
    } entries[] = {
        {"chromium", "Chromium", "chromium"},
        {"firefox-esr", "Firefox ESR", "firefox-esr"},
        {"gvim", "GVim", "gvim"},
        {"display-im6.q16", "ImageMagick (display Q16)", "display-im6.q16"},
        {"openjdk-17-java", "OpenJDK Java 17 Runtime", "openjdk-17"},
        {"org.gnome.Calculator", "Calculator", "org.gnome.Calculator"},
        {"org.gnome.TextEditor", "Text Editor", "org.gnome.TextEditor"},
        {"org.gnome.Nautilus", "Files", "org.gnome.Nautilus"},
        {"xterm", "XTerm", "xterm"},
        {"org.example.VeryLongName", "A Notes App With A Name Much Longer Than The Row Has Room For", ""},
        {"signal-desktop", "Signal", "signal-desktop"},
        {"thunderbird", "Thunderbird", "thunderbird"},
    };
    for (const auto& entry : entries) {
        // Each entry is written as a desktop file that opens URLs.
        machine.installDesktopEntry(std::string(entry.id) + ".desktop",
            std::string("[Desktop Entry]\nType=Application\nName=") + entry.name + "\nIcon=" + entry.icon
                + "\nExec=/bin/true %u\n",
            machine.dataDir());
    }
    // The program's own identifier is passed both to the apps list and to the main bundle.
    LinuxApps apps(nullptr, "app.quarn.Quarn");
    const MainBundle own{.identifier = "app.quarn.Quarn"};
    Platform platform;
    platform.apps = &apps;
    platform.mainBundle = &own;

    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        GalleryTheme ui(appearance);
        AppChooser chooser(ui.theme, platform);
        chooser.show();
        QApplication::processEvents();
        save(chooser, "app-chooser-" + suffix);
        // Qt's key codes for letters are the upper-case ones; the event's text carries the letter
        // as typed.
        for (const QChar c : QStringLiteral("te"))
            test::key(chooser.searchField(), c.toUpper().unicode(), Qt::NoModifier, QString(c));
        // Down moves into the list, then the pointer goes on its first row.
        test::key(chooser.searchField(), Qt::Key_Down);
        test::hover(chooser.list(), chooser.list()->rowRect(0).center());
        QApplication::processEvents();
        save(chooser, "app-chooser-search-" + suffix);
        // "xyz" is added, so the search becomes "texyz".
        for (const QChar c : QStringLiteral("xyz"))
            test::key(chooser.searchField(), c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::processEvents();
        save(chooser, "app-chooser-nothing-" + suffix);
        for (const char* name : {"app-chooser-", "app-chooser-search-", "app-chooser-nothing-"})
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
    }
}

TEST_F(GalleryTest, RendersTheFilePanels)
{
    // A home folder with a few folders and files, a long name among them;
    // the panels list the folders and the rules files.
    test::ThrowawayMachine machine;
    // Four folders and four files in the home folder.
    for (const char* folder : {"Desktop", "Documents", "Downloads", "Pictures"})
        std::filesystem::create_directories(machine.home() / folder);
    for (const char* file : {"quarn-rules.json", "quarn-rules-from-the-old-laptop-before-the-move.json",
             "quarn-report-2024-05-01.zip", "notes.txt"})
        std::ofstream(machine.home() / file) << "{}";
    Platform platform;

    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = appearance == Appearance::light ? "light" : "dark";
        GalleryTheme ui(appearance);
        // A panels object with its own app chooser.
        QtFilePanels panels;
        panels.setAppChooser(ui.theme, platform);
        // Each panel, once it lists the home folder's entries.
        const auto shoot = [&](const QString& name, auto ask) {
            // The panel runs its own modal loop inside `ask`, so the shot is taken from a 10 ms
            // timer that fires inside that loop.
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                // Waits until a file dialog is the active modal widget and visible.
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible())
                    return;
                poll.stop();
                // Qt's file dialog names its file list treeView.
                auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                // Six rows: four folders and two rules files.
                EXPECT_TRUE(files
                    && test::processEventsUntil([&] { return files->model()->rowCount(files->rootIndex()) >= 6; }));
                QApplication::processEvents();
                save(*dialog, name + suffix);
                // Rejecting ends the dialog's loop, so `ask` returns.
                dialog->reject();
            });
            poll.start();
            ask();
            // Checked once the panel has closed.
            EXPECT_TRUE(QFile::exists(test::screenshotFolder() + "/" + name + suffix + ".png"));
        };
        shoot("save-panel-", [&] { return panels.chooseSaveLocation("quarn-rules.json", {"json"}); });
        shoot("open-panel-", [&] { return panels.chooseFile({"json"}); });
    }
}

} // namespace
} // namespace quarn
