#include "ui/rules/RuleInspector.h"

#include "app/AppModel.h"
#include "app/TargetTexts.h"
#include "platform/Apps.h"
#include "ui/rules/MatchSection.h"
#include "ui/rules/OpenInSection.h"
#include "ui/rules/Reveal.h"
#include "ui/rules/TrySection.h"
#include "ui/theme/AppIcons.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace quarn {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

ShadowWarningBox::ShadowWarningBox(Theme& theme, QWidget* parent)
    : AmberBox(theme, "exclamationmark.triangle", QFont::DemiBold, parent)
    , m_moveAbove(new QNButton(theme, QString(), {QNButtonStyle::Kind::normal, false, false}))
    , m_someDomains(
          new QNButton(theme, QStringLiteral("Only some domains"), {QNButtonStyle::Kind::normal, false, false}))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* message = new QHBoxLayout;
    message->setSpacing(8);
    m_symbol->setContentsMargins(0, 1, 0, 0);
    message->addWidget(m_symbol, 0, Qt::AlignTop);
    // App names are escaped: only the lead is markup.
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->addWidget(m_text, 1);
    column->addLayout(message);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_moveAbove, 0, Qt::AlignVCenter);
    buttons->addWidget(m_someDomains, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void ShadowWarningBox::setWarning(const ShadowWarning& warning)
{
    m_warning = warning;
    m_text->setText(
        QStringLiteral("<span style=\"font-weight:600\">%1</span>%2")
            .arg(QString::fromUtf8(ShadowWarning::lead).toHtmlEscaped(), text(warning.message).toHtmlEscaped()));
    m_text->setAccessibleName(message());
    m_moveAbove->setText(text(warning.moveAbove));
    m_moveAbove->updateGeometry();
}

QString ShadowWarningBox::message() const
{
    return QString::fromUtf8(ShadowWarning::lead) + text(m_warning.message);
}

FromSection::FromSection(Theme& theme, AppModel& model, std::function<void(const std::string&)> choose,
    std::function<void()> chooseOther, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_choose(std::move(choose))
    , m_chooseOther(std::move(chooseOther))
    , m_from(Rule::anyApp)
    , m_popup(new QNPopup(theme, QString(), {std::nullopt, true, false}))
    , m_label(new QNAppLabel(theme, model, Rule::anyApp, std::nullopt, 20))
    , m_note(new QNNote(theme, QString(), Theme::amberText))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new QNSec(theme, QStringLiteral("From")));
    m_popup->setLabelWidget(m_label);
    m_popup->setAccessibleName(QStringLiteral("From"));
    column->addWidget(m_popup);
    column->addWidget(m_note);
    m_note->hide();
    connect(m_popup->menu(), &QMenu::aboutToShow, this, &FromSection::fillMenu);
}

void FromSection::setSource(const std::string& from)
{
    if (from != m_from || m_label->id() != from) {
        m_from = from;
        m_label->setId(from);
        m_popup->updateGeometry();
    }
    const auto note = missingAppNote(m_model.platform(), from);
    m_note->setVisible(note.has_value());
    if (note)
        m_note->setText(text(*note));
}

void FromSection::fillMenu()
{
    QMenu* menu = m_popup->menu();
    menu->clear();
    const qreal scale = std::max<qreal>(2.0, devicePixelRatioF());
    // The menu is drawn by the desktop, in its own colours.
    const QPixmap check
        = Symbols::pixmap("checkmark", 12, menu->palette().color(QPalette::Text), QFont::DemiBold, scale);
    bool first = true;
    for (const SourceMenuSection& section : sourceMenu(m_model, m_from)) {
        if (section.title)
            menu->addSection(text(*section.title));
        else if (!first)
            menu->addSeparator();
        first = false;
        for (const SourceMenuItem& item : section.items) {
            QAction* action = menu->addAction(text(item.title));
            switch (item.icon) {
            case SourceMenuItem::Icon::checkmark:
                action->setIcon(QIcon(check));
                break;
            case SourceMenuItem::Icon::app: {
                const QString file = AppIcons::iconFile(*m_model.platform().apps, item.location);
                QPixmap icon = QPixmap::fromImage(AppIcons::image(file, static_cast<int>(16 * scale)));
                icon.setDevicePixelRatio(scale);
                action->setIcon(QIcon(icon));
                break;
            }
            case SourceMenuItem::Icon::none:
                break;
            }
            connect(action, &QAction::triggered, this, [this, id = item.id] { m_choose(id); });
        }
    }
    menu->addSeparator();
    QAction* other = menu->addAction(QString::fromUtf8(RuleInspectorState::chooseApp));
    connect(other, &QAction::triggered, this, [this] { m_chooseOther(); });
}

RuleInspector::RuleInspector(
    Theme& theme, AppModel& model, std::string ruleID, InspectorActions actions, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_ruleID(ruleID)
    , m_actions(std::move(actions))
    , m_state(model.rules(), ruleID)
    , m_bar(new InspectorBar(theme, QString(), m_actions.close))
    , m_title(new QLabel)
    , m_on(new QNSwitch(theme))
    , m_up(new IconAction(theme, "arrow.up", QStringLiteral("Move up")))
    , m_down(new IconAction(theme, "arrow.down", QStringLiteral("Move down")))
    , m_duplicate(new IconAction(theme, "plus.square.on.square", QStringLiteral("Duplicate")))
    , m_delete(new IconAction(theme, "trash", QStringLiteral("Delete rule"), true))
    , m_body(new InspectorBody(theme))
    , m_errorNote(new QNNote(theme, QString::fromUtf8(RuleInspectorState::errorNote), Theme::amberText))
    , m_hero(new Hero(theme, model))
    , m_sections(new QWidget)
    , m_warning(new ShadowWarningBox(theme))
    , m_warningSlot(new Reveal(theme.clock(), m_warning, this))
    , m_source(new FromSection(
          theme, model, [this](const std::string& id) { chooseSource(id); },
          [this] { chooseOtherApp([](Rule& rule, const std::string& id) { rule.from = id; }); }))
    , m_match(new MatchSection(theme, model, m_drafts, m_changes))
    , m_openIn(new OpenInSection(theme, model, m_changes,
          [this](const std::function<void(Rule&, const std::string&)>& change) { chooseOtherApp(change); }))
    , m_options(new OptionsGroup(theme, model))
    , m_try(new TrySection(theme, model, m_drafts))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_body, 1);

    m_title->setTextFormat(Qt::PlainText);
    m_bar->addWidget(m_title);
    m_on->setAccessibleName(QStringLiteral("Rule on"));
    m_bar->addWidget(m_on);
    m_bar->addStretch();
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (IconAction* button : {m_up, m_down, m_duplicate, m_delete})
        row->addWidget(button);
    m_bar->addWidget(buttons);

    // The note is the top of the body; a QNNote's own top margin would push it down.
    m_errorNote->setContentsMargins(2, 0, 2, 0);
    m_body->addWidget(m_errorNote);
    m_body->addWidget(m_hero);
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(static_cast<int>(InspectorBody::spacing));
    sections->addWidget(m_warningSlot);
    sections->addWidget(m_source);
    sections->addWidget(m_match);
    sections->addWidget(m_openIn);
    sections->addWidget(m_options);
    sections->addWidget(m_try);
    m_body->addWidget(m_sections);

    connect(m_on, &QAbstractButton::clicked, this, [this](bool on) { setRuleOn(on); });
    connect(m_up, &QAbstractButton::clicked, this, &RuleInspector::moveUp);
    connect(m_down, &QAbstractButton::clicked, this, &RuleInspector::moveDown);
    connect(m_duplicate, &QAbstractButton::clicked, this, &RuleInspector::duplicate);
    connect(m_delete, &QAbstractButton::clicked, this, &RuleInspector::remove);
    connect(m_warning->moveAboveButton(), &QAbstractButton::clicked, this, &RuleInspector::moveAboveShadow);
    connect(m_warning->someDomainsButton(), &QAbstractButton::clicked, this, &RuleInspector::onlySomeDomains);

    for (auto signal :
        {&AppModel::rulesChanged, &AppModel::rulesErrorChanged, &AppModel::browsersChanged, &AppModel::profilesChanged})
        connect(&m_model, signal, this, &RuleInspector::refresh);
    connect(&m_theme, &Theme::changed, this, &RuleInspector::applyTheme);
    applyTheme();
    refresh();
}

void RuleInspector::setCounts(const LinkCounts::Table& counts, const QString& period)
{
    if (counts == m_counts && period == m_period)
        return;
    m_counts = counts;
    m_period = period;
    refresh();
}

void RuleInspector::refresh()
{
    m_state = RuleInspectorState(m_model.rules(), m_ruleID);
    const Rule& rule = m_state.rule();
    const QString title = text(m_state.title());
    m_bar->setTitle(title);
    m_title->setText(title);
    m_on->setChecked(rule.enabled);
    // Nothing moves where nobody sees it.
    std::optional<Animation> animation = m_changes.current();
    if (!isVisible())
        animation.reset();
    m_up->setAvailable(m_state.canMoveUp(), animation);
    m_down->setAvailable(m_state.canMoveDown(), animation);

    const bool broken = m_model.rulesError().has_value();
    m_errorNote->setVisible(broken);
    m_sections->setEnabled(!broken);
    // Dimmed as a whole: the pop-ups have no disabled look of their own.
    if (broken && !m_sections->graphicsEffect()) {
        auto* dim = new QGraphicsOpacityEffect(m_sections);
        dim->setOpacity(0.5);
        m_sections->setGraphicsEffect(dim);
    } else if (!broken && m_sections->graphicsEffect()) {
        m_sections->setGraphicsEffect(nullptr);
    }
    m_hero->setValues(rule.from, rule.open.app, text(m_state.heroName(m_model)),
        text(m_state.caption(m_counts, m_period.toStdString())));

    // The warning keeps its last text while it fades out.
    const auto warning = m_state.shadowWarning(m_model);
    if (warning)
        m_warning->setWarning(*warning);
    m_warningSlot->setShown(warning.has_value(), animation);
    m_source->setSource(rule.from);
    m_match->setRule(rule);
    m_openIn->setRule(rule);
    m_options->setRule(rule);
    m_try->setRuleIndex(m_state.index());
}

void RuleInspector::applyTheme()
{
    m_title->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(m_title, m_theme.color(Theme::ink));
}

void RuleInspector::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_state.prepareTry(m_drafts, m_model.sourceChoices(std::nullopt));
    m_try->refresh();
}

void RuleInspector::inSpring(const std::function<void()>& change)
{
    m_changes.run(InspectorMotion::editSpring(), change);
}

void RuleInspector::setRuleOn(bool on)
{
    inSpring([this, on] {
        m_model.updateRule(m_state.rule().id, [on](Rule& rule) { rule.enabled = on; });
        // A refused change puts the switch back.
        refresh();
    });
}

void RuleInspector::moveUp()
{
    inSpring([this] {
        if (m_state.canMoveUp())
            m_model.moveRule(m_state.rule().id, m_state.index() - 1);
        refresh();
    });
}

void RuleInspector::moveDown()
{
    inSpring([this] {
        if (m_state.canMoveDown())
            m_model.moveRule(m_state.rule().id, m_state.index() + 1);
        refresh();
    });
}

void RuleInspector::duplicate()
{
    const auto select = m_actions.select;
    inSpring([this, &select] {
        if (const auto copy = m_model.duplicateRule(m_state.rule().id); copy && select)
            select(ChartSelection::rule(*copy));
    });
}

void RuleInspector::discardTyping()
{
    m_match->discardDraft();
}

void RuleInspector::remove()
{
    // The neighbour is worked out from the rules as they stand before the
    // delete. The page replaces this inspector while the model announces
    // the change (it goes once the event is over), so nothing of it is
    // looked at afterwards.
    const auto select = m_actions.select;
    const std::vector<Rule> rules = m_model.rules().rules;
    const std::string id = m_state.rule().id;
    const int index = m_state.index();
    inSpring([&] {
        m_model.deleteRule(id);
        if (select)
            select(RuleInspectorState::afterDelete(rules, id, index));
    });
}

void RuleInspector::moveAboveShadow()
{
    inSpring([this] {
        if (const auto position = m_state.shadowedBy())
            m_model.moveRule(m_state.rule().id, *position);
    });
}

void RuleInspector::onlySomeDomains()
{
    m_model.updateRule(m_state.rule().id, [](Rule& rule) { rule.match = Match::domains({}); });
}

void RuleInspector::chooseSource(const std::string& id)
{
    m_model.updateRule(m_state.rule().id, [&id](Rule& rule) { rule.from = id; });
}

void RuleInspector::chooseOtherApp(const std::function<void(Rule&, const std::string&)>& change)
{
    const auto id = chooseApplication(m_model.platform());
    if (!id)
        return;
    m_model.updateRule(m_state.rule().id, [&](Rule& rule) { change(rule, *id); });
}

} // namespace quarn
