#include "ui/pages/PickerPage.h"

#include "app/AppModel.h"
#include "platform/DesktopSession.h"
#include "platform/UserDefaults.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/PickerOrderList.h"
#include "ui/pages/PickerPreview.h"
#include "ui/pages/TwoColumns.h"
#include "ui/picker/PickerController.h"
#include "ui/settings/PageChrome.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Theme.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <array>

namespace quarn {

namespace {

namespace Texts = PickerPageTexts;

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// The user defaults the page shows.
constexpr std::array<std::string_view, 7> shownKeys{PickerTrigger::key, PickerPlacement::key, PickerStart::key,
    PickerKeys::hidden, PickerKeys::order, PickerKeys::offersRule, PickerKeys::copies};

QNPopup* makePopup(Theme& theme)
{
    return new QNPopup(theme, QString(), {std::nullopt, false, false});
}

QNSwitch* makeSwitch(Theme& theme, const QString& name)
{
    auto* control = new QNSwitch(theme);
    control->setCheckable(true);
    control->setAccessibleName(name);
    return control;
}

QWidget* stacked(std::initializer_list<QWidget*> widgets)
{
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QWidget* widget : widgets)
        stack->addWidget(widget);
    return block;
}

// Stores `choice`'s raw text under its key; lists `cases`, every case
// without them.
template <typename Choice>
void fillMenu(QNPopup* popup, UserDefaults& defaults, const std::vector<Choice>& cases = Choice::allCases())
{
    const Choice current = Choice::read(defaults);
    std::vector<MenuChoice> choices;
    for (const Choice choice : cases) {
        choices.push_back({text(choice.label()), choice == current,
            [&defaults, choice] { defaults.set(std::string(Choice::key), choice.rawValue()); }});
    }
    fillChoiceMenu(popup->menu(), choices);
}

} // namespace

// PickerPage

PickerPage::PickerPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_header(new PageHeader(theme, environment, text(Texts::title), text(Texts::subtitle)))
    , m_columns(new TwoColumns(environment, false))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_header);
    stack->addWidget(m_columns, 1);
    styleScrollBar(theme, m_columns);

    m_columns->addLeft(buildTrigger());
    m_columns->addLeft(buildPlace());
    m_columns->addLeft(buildSwitches());

    m_preview = new PickerPreview(theme, model);
    m_columns->addRight(titled(text(Texts::previewSection), m_preview));
    m_order = new PickerOrderList(theme, model, PickerController::allEntries(model), orderRowHeight);
    m_columns->addRight(titled(text(Texts::orderSection), m_order));

    connect(&m_model, &AppModel::browsersChanged, this, &PickerPage::refresh);
    connect(&m_model, &AppModel::profilesChanged, this, &PickerPage::refresh);
    connect(m_model.platform().defaults, &UserDefaults::changed, this, [this](const std::string& key) {
        for (std::string_view shown : shownKeys) {
            if (key == shown) {
                refresh();
                return;
            }
        }
    });
    refresh();
}

QWidget* PickerPage::titled(const QString& title, QWidget* content)
{
    return stacked({new QNSec(m_theme, title), content});
}

QWidget* PickerPage::buildTrigger()
{
    auto* section = new PageSection(m_theme, text(Texts::triggerSection));
    QNRow* row = section->addRow();
    row->addWidget(new QNLabel(m_theme, text(Texts::triggerRow)), 1);
    m_trigger = makePopup(m_theme);
    row->addWidget(m_trigger);
    connect(m_trigger->menu(), &QMenu::aboutToShow, this, &PickerPage::fillTriggerMenu);
    m_triggerNote = new QNNote(m_theme, QString(), Theme::secondary);
    return stacked({section, m_triggerNote});
}

QWidget* PickerPage::buildPlace()
{
    auto* section = new PageSection(m_theme, text(Texts::placeSection));
    QNRow* placement = section->addRow();
    placement->addWidget(new QNLabel(m_theme, text(Texts::placementRow)), 1);
    m_placement = makePopup(m_theme);
    placement->addWidget(m_placement);
    connect(m_placement->menu(), &QMenu::aboutToShow, this, &PickerPage::fillPlacementMenu);
    m_placementFixed = new QLabel;
    m_placementFixed->hide();
    placement->addWidget(m_placementFixed);
    const auto colour = [this] { setLabelColor(m_placementFixed, m_theme.color(Theme::secondary)); };
    connect(&m_theme, &Theme::changed, m_placementFixed, colour);
    colour();
    QNRow* start = section->addRow();
    start->addWidget(new QNLabel(m_theme, text(Texts::startRow)), 1);
    m_start = makePopup(m_theme);
    start->addWidget(m_start);
    connect(m_start->menu(), &QMenu::aboutToShow, this, &PickerPage::fillStartMenu);
    m_placementNote = new QNNote(m_theme, QString(), Theme::secondary);
    m_placementNote->hide();
    m_startNote = new QNNote(m_theme, QString(), Theme::secondary);
    return stacked({section, m_placementNote, m_startNote});
}

QWidget* PickerPage::buildSwitches()
{
    auto* card = new QNGroup(m_theme, 0.0);
    UserDefaults& defaults = *m_model.platform().defaults;
    const auto add = [&](bool first, std::string_view title, std::string_view key) {
        auto* row = new QNRow(m_theme, first);
        row->addWidget(new QNLabel(m_theme, text(title)), 1);
        QNSwitch* control = makeSwitch(m_theme, text(title));
        row->addWidget(control);
        card->addWidget(row);
        connect(control, &QAbstractButton::clicked, this,
            [&defaults, key](bool on) { defaults.set(std::string(key), on); });
        return control;
    };
    m_offersRule = add(true, Texts::offersRuleRow, PickerKeys::offersRule);
    m_copies = add(false, Texts::copiesRow, PickerKeys::copies);
    return card;
}

void PickerPage::fillTriggerMenu()
{
    UserDefaults& defaults = *m_model.platform().defaults;
    fillMenu<PickerTrigger>(m_trigger, defaults,
        Texts::triggerChoices(PickerTrigger::read(defaults), desktopSession(m_model.platform()).heldKeys()));
}

void PickerPage::fillPlacementMenu()
{
    fillMenu<PickerPlacement>(m_placement, *m_model.platform().defaults);
}

void PickerPage::fillStartMenu()
{
    fillMenu<PickerStart>(m_start, *m_model.platform().defaults);
}

void PickerPage::refresh()
{
    const Texts::Settings settings = Texts::Settings::read(*m_model.platform().defaults);
    const DesktopSession& session = desktopSession(m_model.platform());
    m_trigger->setLabel(text(settings.trigger.label()));
    m_triggerNote->setText(text(Texts::triggerNote(settings.trigger, session.heldKeys())));
    const Texts::PlacementOffer placement = Texts::placementOffer(settings.placement, session.placement());
    m_placement->setLabel(text(placement.label));
    m_placementFixed->setText(text(placement.label));
    m_placement->setVisible(placement.choosable);
    m_placementFixed->setVisible(!placement.choosable);
    m_placementNote->setText(text(placement.note.value_or("")));
    m_placementNote->setVisible(placement.note.has_value());
    m_start->setLabel(text(settings.start.label()));
    m_startNote->setText(text(settings.start.detail()));
    m_offersRule->setChecked(settings.offersRule);
    m_copies->setChecked(settings.copies);

    // One reading of the entries feeds the preview and the list.
    auto all = PickerController::allEntries(m_model);
    // The preview acts out what the picker does here.
    m_preview->setInputs({Texts::previewEntries(all), Texts::effectiveTrigger(settings.trigger, session.heldKeys()),
        placement.choosable ? settings.placement : PickerPlacement::center, settings.offersRule, settings.copies});
    m_order->setAll(std::move(all));
}

QWidget* makePickerPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
{
    return new PickerPage(theme, model, environment, parent);
}

} // namespace quarn
