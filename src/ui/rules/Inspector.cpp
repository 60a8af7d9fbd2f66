#include "ui/rules/Inspector.h"

#include "app/AppModel.h"
#include "ui/rules/DestinationInspector.h"
#include "ui/rules/FallbackInspector.h"
#include "ui/rules/RuleInspector.h"
#include "ui/theme/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quarn {

Inspector::Inspector(Theme& theme, AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_model, &AppModel::rulesChanged, this, [this] { chooseWhenShown(); });
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    // Made as it first comes on screen or is asked about, with what it is
    // to show by then: the page's overlay may never be needed, and the
    // column shows the page's first selection, not the fallback first.
    m_pending = true;
    m_pendingRebuild = true;
}

void Inspector::setCloseAction(std::function<void()> close)
{
    m_close = std::move(close);
    chooseWhenShown(true);
}

void Inspector::chooseWhenShown(bool rebuild)
{
    // An inspector out of sight (the overlay while the column shows, and the
    // column while the overlay does) is brought up to date as it comes on
    // screen or is asked about, not at every change: with a thousand rules
    // an inspector is dear to make.
    if (!isVisible()) {
        m_pending = true;
        m_pendingRebuild = m_pendingRebuild || rebuild;
        return;
    }
    choose(rebuild);
}

void Inspector::catchUp() const
{
    if (m_pending)
        const_cast<Inspector*>(this)->choose(m_pendingRebuild);
}

void Inspector::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    catchUp();
}

void Inspector::setValues(const ChartSelection& selection, const LinkCounts::Table& counts, const QString& period)
{
    // The page hands over its values whenever anything on it changes; the
    // inspector follows the model's own changes by itself.
    if ((m_current || m_pending) && selection == m_selection && counts == m_counts && period == m_period)
        return;
    m_selection = selection;
    m_counts = counts;
    m_period = period;
    chooseWhenShown();
}

const InspectorChoice& Inspector::choice() const
{
    catchUp();
    return m_choice;
}

RuleInspector* Inspector::ruleInspector() const
{
    catchUp();
    return qobject_cast<RuleInspector*>(m_current.data());
}

DestinationInspector* Inspector::destinationInspector() const
{
    catchUp();
    return qobject_cast<DestinationInspector*>(m_current.data());
}

FallbackInspector* Inspector::fallbackInspector() const
{
    catchUp();
    return qobject_cast<FallbackInspector*>(m_current.data());
}

QString Inspector::title() const
{
    catchUp();
    if (const auto* rule = ruleInspector())
        return rule->bar()->title();
    if (const auto* destination = destinationInspector())
        return destination->bar()->title();
    if (const auto* fallback = fallbackInspector())
        return fallback->bar()->title();
    return {};
}

QAbstractButton* Inspector::closeButton() const
{
    catchUp();
    if (const auto* rule = ruleInspector())
        return rule->bar()->closeButton();
    if (const auto* destination = destinationInspector())
        return destination->bar()->closeButton();
    if (const auto* fallback = fallbackInspector())
        return fallback->bar()->closeButton();
    return nullptr;
}

void Inspector::choose(bool rebuild)
{
    m_pending = false;
    m_pendingRebuild = false;
    const InspectorChoice choice = InspectorChoice::of(m_selection, m_model.rules().rules, m_counts);
    if (rebuild || !m_current || !choice.sameInspector(m_choice)) {
        // What is typed belongs to the rule shown: another selection drops
        // it, rather than adding it as the old field loses its focus.
        if (RuleInspector* leaving = ruleInspector(); leaving && !choice.sameInspector(m_choice))
            leaving->discardTyping();
        // The old inspector may be the one whose button led here: it goes
        // once the event is over.
        if (m_current) {
            m_layout->removeWidget(m_current);
            m_current->hide();
            m_current->deleteLater();
        }
        InspectorActions actions{[this](const ChartSelection& selection) {
                                     if (m_select)
                                         m_select(selection);
                                 },
            m_close ? std::function<void()>([this] {
                if (m_close)
                    m_close();
            })
                    : std::function<void()>()};
        switch (choice.kind) {
        case InspectorChoice::Kind::rule:
            m_current = new RuleInspector(m_theme, m_model, choice.ruleID, std::move(actions));
            break;
        case InspectorChoice::Kind::destination:
            m_current = new DestinationInspector(m_theme, m_model, choice.target, std::move(actions));
            break;
        case InspectorChoice::Kind::fallback:
            m_current = new FallbackInspector(m_theme, m_model, std::move(actions));
            break;
        }
        m_layout->addWidget(m_current);
        // At once, not once the layout gets round to it: a new rule
        // inspector fills its try fields as it comes on screen.
        m_current->show();
    }
    m_choice = choice;
    if (auto* rule = ruleInspector())
        rule->setCounts(m_counts, m_period);
    else if (auto* destination = destinationInspector())
        destination->setCounts(m_counts, m_period);
    else if (auto* fallback = fallbackInspector())
        fallback->setCount(m_choice.fallbackCount, m_period);
}

void Inspector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.color(Theme::page));
    painter.fillRect(QRectF(0, 0, 0.5, height()), m_theme.color(Theme::hairline));
}

} // namespace quarn
