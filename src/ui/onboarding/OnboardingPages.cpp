#include "ui/onboarding/OnboardingPages.h"

#include "app/AppModel.h"
#include "platform/DesktopSession.h"
#include "platform/UserDefaults.h"
#include "ui/menubar/MenuBarExtra.h"
#include "ui/onboarding/MenuBarDemoView.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingParts.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/onboarding/StarterPage.h"
#include "ui/onboarding/StarterViews.h"
#include "ui/pages/PageParts.h"
#include "ui/theme/AccentPicker.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace quarn {

namespace {

constexpr int pictureBand = 132;
constexpr int sideInset = 20;
constexpr int topInset = 24;

// A band as wide as the page holding `content` in its middle.
QWidget* band(QWidget* content, int height)
{
    auto* holder = new QWidget;
    holder->setFixedHeight(height);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(content, 0, Qt::AlignVCenter);
    layout->addStretch();
    return holder;
}

// A block of a fixed width, centred in the page.
QWidget* centred(QWidget* content)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(content);
    layout->addStretch();
    return holder;
}

} // namespace

OnboardingPage::OnboardingPage(const OnboardingPageContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(sideInset, topInset, sideInset, 0);
    m_column->setSpacing(0);
}

ThemedText* OnboardingPage::addTitle(const QString& title)
{
    auto* text = new ThemedText(m_context.theme, title, OnboardingFonts::title(), Theme::ink, Qt::AlignHCenter, false);
    m_column->addSpacing(18);
    m_column->addWidget(text);
    m_column->addSpacing(6);
    return text;
}

ThemedText* OnboardingPage::addSubtitle(const QString& value)
{
    auto* text = new ThemedText(m_context.theme, value, Fonts::system(14), Theme::secondary);
    m_column->addWidget(text);
    return text;
}

WelcomePage::WelcomePage(const OnboardingPageContext& context, QWidget* parent)
    : OnboardingPage(context, parent)
{
    Theme& theme = context.theme;
    column()->addWidget(band(new OnboardingIcon(context.iconFile, 104, 88, true), pictureBand));
    addTitle(OnboardingTexts::welcomeTitle);
    addSubtitle(OnboardingTexts::welcomeSubtitle);
    column()->addSpacing(24);

    auto* features = new QWidget;
    auto* rows = new QVBoxLayout(features);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    for (const auto& feature : OnboardingTexts::features(desktopSession(context.flow.model().platform()).heldKeys()))
        rows->addWidget(
            new FeatureRow(theme, feature.symbol, feature.title, feature.detail, feature.key), 0, Qt::AlignLeft);
    column()->addWidget(centred(features));

    column()->addSpacing(36);
    m_accent = new AccentPicker(theme, *context.flow.model().platform().defaults);
    column()->addWidget(centred(m_accent));
    column()->addStretch();
}

DefaultBrowserPage::DefaultBrowserPage(const OnboardingPageContext& context, QWidget* parent)
    : OnboardingPage(context, parent)
{
    Theme& theme = context.theme;
    AppModel& model = context.flow.model();

    // A link from a chat app, through Quarn, to a browser.
    auto* picture = new QWidget;
    auto* row = new QHBoxLayout(picture);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_source = new AppTile(theme, model, OnboardingTexts::exampleSourceApp(model.platform()), 44);
    m_browser = new AppTile(theme, model, OnboardingTexts::exampleBrowser(model.browsers()), 44);
    // The icon is drawn 66 across in a 56 place: 5 of it spill over each side.
    constexpr int spill = 5;
    row->addWidget(m_source, 0, Qt::AlignVCenter);
    row->addSpacing(14);
    row->addWidget(new DottedConnector(theme), 0, Qt::AlignVCenter);
    row->addSpacing(14 - spill);
    row->addWidget(new OnboardingIcon(context.iconFile, 66, 56, false), 0, Qt::AlignVCenter);
    row->addSpacing(14 - spill);
    row->addWidget(new DottedConnector(theme), 0, Qt::AlignVCenter);
    row->addSpacing(14);
    row->addWidget(m_browser, 0, Qt::AlignVCenter);
    column()->addWidget(band(picture, pictureBand));

    addTitle(OnboardingTexts::defaultTitle);
    m_subtitle = addSubtitle(OnboardingTexts::defaultSubtitle);
    column()->addSpacing(24);
    m_status = new QWidget;
    auto* statusLayout = new QHBoxLayout(m_status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(m_status);
    column()->addStretch();

    connect(&model, &AppModel::changed, this, &DefaultBrowserPage::refresh);
    connect(&context.flow.state(), &OnboardingState::changed, this, &DefaultBrowserPage::refresh);
    refresh();
}

QString DefaultBrowserPage::statusTitle() const
{
    return m_statusTitle ? m_statusTitle->text() : QString();
}

void DefaultBrowserPage::refresh()
{
    Theme& theme = m_context.theme;
    OnboardingFlow& flow = m_context.flow;
    AppModel& model = flow.model();
    m_source->setId(OnboardingTexts::exampleSourceApp(model.platform()));
    m_browser->setId(OnboardingTexts::exampleBrowser(model.browsers()));

    const auto status = flow.defaultStatus();
    if (m_status->property("status").isValid() && m_status->property("status").toInt() == static_cast<int>(status))
        return;
    m_status->setProperty("status", static_cast<int>(status));
    auto* layout = static_cast<QHBoxLayout*>(m_status->layout());
    // Later: the button that asked may still be busy with its click.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_button = nullptr;
    m_statusTitle = nullptr;

    if (status == OnboardingTexts::DefaultStatus::ask || status == OnboardingTexts::DefaultStatus::asking) {
        m_button = new QNButton(theme, OnboardingTexts::makeDefaultButton, {QNButtonStyle::Kind::primary, true});
        m_button->setEnabled(status == OnboardingTexts::DefaultStatus::ask);
        connect(m_button, &QAbstractButton::clicked, this, [this] { m_context.flow.makeDefault(); });
        layout->addStretch();
        layout->addWidget(m_button);
        layout->addStretch();
        m_button->show();
        return;
    }

    const bool isDefault = status == OnboardingTexts::DefaultStatus::isDefault;
    const auto texts = OnboardingTexts::statusCard(status);
    auto* card = new QNGroup(theme, 0.0);
    card->setFixedWidth(400);
    auto* line = new QNRow(theme, true, 44.0, 14.0);
    line->addWidget(new QNDot(theme, isDefault ? Theme::green : Theme::amber, 7));
    auto* words = new QWidget;
    auto* lines = new QVBoxLayout(words);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    m_statusTitle = new ThemedText(theme, texts.title, Fonts::system(13, QFont::DemiBold), Theme::ink, Qt::AlignLeft);
    lines->addWidget(m_statusTitle);
    lines->addWidget(new ThemedText(theme, texts.detail, Fonts::system(12), Theme::secondary, Qt::AlignLeft));
    line->addWidget(words, 1);
    if (!isDefault) {
        m_button = new QNButton(theme, OnboardingTexts::tryAgainButton, {QNButtonStyle::Kind::normal, false});
        connect(m_button, &QAbstractButton::clicked, this, [this] { m_context.flow.tryDefaultAgain(); });
        line->addWidget(m_button);
    }
    card->addWidget(line);
    layout->addStretch();
    layout->addWidget(card);
    layout->addStretch();
    card->show();
}

StarterRulesPage::StarterRulesPage(const OnboardingPageContext& context, QWidget* parent)
    : OnboardingPage(context, parent)
{
    Theme& theme = context.theme;
    OnboardingFlow& flow = context.flow;
    addTitle(StarterPage::title);
    m_sentence = addSubtitle(QString());
    column()->addSpacing(20);

    m_fanBand = new QWidget;
    m_fanBand->setFixedHeight(pictureBand);
    auto* fanLayout = new QVBoxLayout(m_fanBand);
    fanLayout->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(m_fanBand);

    m_list = new StarterList(
        theme, flow.model(), [&flow](const std::string& id) { flow.toggle(id); },
        [&flow](bool atEnd) { flow.state().setListAtEnd(atEnd); });
    m_list->setFixedWidth(static_cast<int>(StarterPage::listWidth));
    m_list->setAtEnd(flow.state().listAtEnd());
    column()->addWidget(centred(m_list));

    column()->addSpacing(8);
    m_footnote = new ThemedText(theme, QString(), Fonts::system(12), Theme::secondary, Qt::AlignLeft | Qt::AlignTop);
    m_footnote->setFixedWidth(static_cast<int>(StarterPage::listWidth) - 4);
    auto* footnoteRow = new QWidget;
    footnoteRow->setFixedWidth(static_cast<int>(StarterPage::listWidth));
    auto* footnoteLayout = new QHBoxLayout(footnoteRow);
    footnoteLayout->setContentsMargins(4, 0, 0, 0);
    footnoteLayout->addWidget(m_footnote);
    column()->addWidget(centred(footnoteRow));
    column()->addStretch();

    connect(&flow.model(), &AppModel::changed, this, &StarterRulesPage::refresh);
    connect(&flow.state(), &OnboardingState::changed, this, &StarterRulesPage::refresh);
    refresh();
}

void StarterRulesPage::refresh()
{
    OnboardingFlow& flow = m_context.flow;
    const AppModel& model = flow.model();
    // One computation of the suggestions for the whole drawing.
    const auto suggestions = flow.suggestions();
    m_sentence->setText(StarterPage::foundSentence(model));
    m_footnote->setText(StarterPage::footnote(model));

    const auto apps = StarterPage::fanApps(suggestions);
    if (!m_fan || apps != m_fanApps) {
        delete m_fan;
        m_fanApps = apps;
        m_fan = new AppFan(m_context.theme, flow.model(), apps, m_fanBand);
        m_fanBand->layout()->addWidget(m_fan);
        m_fan->show();
    }
    m_list->show(StarterPage::sections(suggestions, model, flow.state()),
        StarterPage::listHeight(suggestions.size(), StarterPage::groupCount(suggestions)));
    m_list->setAtEnd(flow.state().listAtEnd());
}

AllSetPage::AllSetPage(const OnboardingPageContext& context, QWidget* parent)
    : OnboardingPage(context, parent)
{
    Theme& theme = context.theme;
    OnboardingFlow& flow = context.flow;
    AppModel& model = flow.model();
    UserDefaults& defaults = *model.platform().defaults;

    // The demo reaches past the page's margins to the card's edges.
    m_demo = new MenuBarDemoView(theme, model, *model.platform().scheduler, context.cornerRadius, this);
    column()->addSpacing(MenuBarDemoView::bandHeight - topInset);
    addTitle(OnboardingTexts::allSetTitle);
    m_summary = addSubtitle(QString());
    column()->addSpacing(20);

    auto* group = new QNGroup(theme, 0.0);
    group->setFixedWidth(420);
    const auto addSwitch = [&](const QString& label, bool first) {
        auto* row = new QNRow(theme, first, 44.0, 14.0);
        auto* text = new QLabel(label);
        text->setFont(Fonts::system(13));
        row->addWidget(text);
        row->addStretch();
        auto* control = new QNSwitch(theme);
        control->setAccessibleName(label);
        row->addWidget(control);
        group->addWidget(row);
        return control;
    };
    m_login = addSwitch(OnboardingTexts::loginSwitch, true);
    m_menuBar = addSwitch(OnboardingTexts::menuBarSwitch, false);
    m_notifications = addSwitch(OnboardingTexts::notificationsSwitch, false);
    m_heldKeys = desktopSession(model.platform()).heldKeys();
    if (OnboardingTexts::offersTriggers(m_heldKeys)) {
        // Shift-click cannot work here: what can is chosen on the spot.
        auto* row = new QNRow(theme, false, 44.0, 14.0);
        auto* text = new QLabel(OnboardingTexts::triggerRow);
        text->setFont(Fonts::system(13));
        row->addWidget(text);
        row->addStretch();
        m_trigger = new QNPopup(theme, QString(), {std::nullopt, false, false});
        row->addWidget(m_trigger);
        group->addWidget(row);
        connect(m_trigger->menu(), &QMenu::aboutToShow, this, &AllSetPage::fillTriggerMenu);
        defaults.observe(std::string(PickerTrigger::key), this, [this] { refresh(); });
    }
    column()->addWidget(centred(group));

    column()->addSpacing(8);
    m_caption = new ThemedText(theme, QString(), Fonts::system(12), Theme::secondary);
    m_caption->setFixedWidth(420);
    column()->addWidget(centred(m_caption));
    column()->addSpacing(4);
    m_tip = new ThemedText(theme, QString(), Fonts::system(12), Theme::secondary);
    m_tip->setFixedWidth(420);
    column()->addWidget(centred(m_tip));
    column()->addStretch();

    connect(m_login, &QAbstractButton::clicked, this, [&flow](bool on) { flow.setOpenAtLogin(on); });
    connect(m_menuBar, &QAbstractButton::clicked, this, [&flow](bool on) { flow.setMenuBarShown(on); });
    connect(m_notifications, &QAbstractButton::clicked, this, [&flow](bool on) { flow.setNotificationsOn(on); });

    connect(&model, &AppModel::rulesChanged, this, &AllSetPage::refresh);
    connect(&flow.state(), &OnboardingState::changed, this, [this] {
        refresh();
        m_demo->demo().setOpen(m_context.flow.state().demoOpen());
    });
    connect(&model.notifier(), &Notifier::statusChanged, this, &AllSetPage::refresh);
    defaults.observe(std::string(NotificationsPref::key), this, [this] { refresh(); });
    defaults.observe(MenuBarExtra::shownKey, this, [this] {
        refresh();
        m_demo->demo().setShown(m_context.flow.menuBarShown());
    });
    refresh();
}

void AllSetPage::refresh()
{
    OnboardingFlow& flow = m_context.flow;
    m_summary->setText(flow.rulesSummary());
    m_caption->setText(flow.notificationsCaption());
    m_login->setChecked(flow.state().openAtLogin());
    m_menuBar->setChecked(flow.menuBarShown());
    m_notifications->setChecked(flow.notificationsOn());
    const PickerTrigger trigger = PickerTrigger::read(*flow.model().platform().defaults);
    m_tip->setText(OnboardingTexts::tipFor(m_heldKeys, trigger));
    if (m_trigger)
        m_trigger->setLabel(QString::fromUtf8(trigger.label().data(), qsizetype(trigger.label().size())));
}

void AllSetPage::fillTriggerMenu()
{
    UserDefaults& defaults = *m_context.flow.model().platform().defaults;
    const PickerTrigger current = PickerTrigger::read(defaults);
    std::vector<MenuChoice> choices;
    for (const PickerTrigger trigger : PickerTrigger::allCases()) {
        if (trigger.isHeldKey())
            continue;
        choices.push_back(
            {QString::fromUtf8(trigger.label().data(), qsizetype(trigger.label().size())), trigger == current,
                [&defaults, trigger] { defaults.set(std::string(PickerTrigger::key), trigger.rawValue()); }});
    }
    fillChoiceMenu(m_trigger->menu(), choices);
}

void AllSetPage::showEvent(QShowEvent* event)
{
    OnboardingPage::showEvent(event);
    m_demo->setGeometry(0, 0, width(), MenuBarDemoView::bandHeight);
    m_demo->raise();
    // Each showing drops the menu anew, half a second after the page appears.
    m_context.flow.startMenuBarDemo();
    m_demo->demo().appear(m_context.flow.menuBarShown(), m_context.flow.state().demoOpen());
}

void AllSetPage::resizeEvent(QResizeEvent* event)
{
    OnboardingPage::resizeEvent(event);
    m_demo->setGeometry(0, 0, width(), MenuBarDemoView::bandHeight);
}

void AllSetPage::hideEvent(QHideEvent* event)
{
    m_context.flow.stopMenuBarDemo();
    OnboardingPage::hideEvent(event);
}

} // namespace quarn
