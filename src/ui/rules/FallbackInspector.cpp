#include "ui/rules/FallbackInspector.h"

#include "app/AppModel.h"
#include "ui/rules/FallbackPicker.h"
#include "ui/rules/InspectorState.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quarn {

FallbackInspector::FallbackInspector(Theme& theme, AppModel& model, InspectorActions actions, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_bar(new InspectorBar(theme, QString::fromUtf8(FallbackSummary::title), actions.close))
    , m_title(new QLabel(QString::fromUtf8(FallbackSummary::title)))
    , m_hero(new Hero(theme, model))
    , m_openIn(new QLabel(QStringLiteral("Open in")))
    , m_picker(new FallbackPicker(theme, model))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    auto* body = new InspectorBody(theme);
    column->addWidget(body, 1);

    m_bar->addWidget(m_title);
    m_bar->addStretch();

    body->addWidget(m_hero);
    auto* section = new QWidget;
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new QNSec(theme, QString::fromUtf8(FallbackSummary::section)));
    auto* group = new QNGroup(theme, 0.0);
    auto* row = new QNRow(theme, true, 44.0, 14.0);
    row->addWidget(m_openIn, 1);
    row->addWidget(m_picker);
    group->addWidget(row);
    stack->addWidget(group);
    stack->addWidget(new QNNote(theme, QString::fromUtf8(FallbackSummary::note), Theme::secondary));
    body->addWidget(section);

    connect(&m_model, &AppModel::rulesChanged, this, &FallbackInspector::refresh);
    connect(&m_theme, &Theme::changed, this, &FallbackInspector::applyTheme);
    applyTheme();
    refresh();
}

void FallbackInspector::setCount(std::int64_t count, const QString& period)
{
    if (count == m_count && period == m_period)
        return;
    m_count = count;
    m_period = period;
    refresh();
}

void FallbackInspector::refresh()
{
    const FallbackSummary summary = FallbackSummary::of(m_model, m_count, m_period.toStdString());
    m_hero->setValues(AppTile::everythingElse, m_model.rules().fallback.app, QString::fromStdString(summary.heroName),
        QString::fromStdString(summary.caption));
}

void FallbackInspector::applyTheme()
{
    m_title->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(m_title, m_theme.color(Theme::ink));
}

} // namespace quarn
