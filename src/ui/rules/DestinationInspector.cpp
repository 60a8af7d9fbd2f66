#include "ui/rules/DestinationInspector.h"

#include "app/AppModel.h"
#include "ui/rules/TargetColor.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr double padX = 12.0;
constexpr double padY = 8.0;
constexpr double lineSpacing = 8.0;
constexpr double barGap = 6.0;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

DestinationRowButton::DestinationRowButton(Theme& theme, AppModel& model, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_tile(new AppTile(theme, model, std::string(), tileSize, this))
{
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    setFocusPolicy(Qt::TabFocus);
    new QNHoverRow(theme, this, 0.0);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void DestinationRowButton::setRow(const DestinationRow& row, bool first, const DynamicColor& color)
{
    if (row.tileApp != m_tile->id())
        m_tile->setId(row.tileApp);
    m_row = row;
    m_first = first;
    m_color = color;
    setAccessibleName(QString::fromStdString(row.title) + QStringLiteral(", ") + QString::number(row.count));
    update();
}

QSize DestinationRowButton::sizeHint() const
{
    return QSize(200, static_cast<int>(std::lround(padY + tileSize + barGap + barHeight + padY)));
}

QRectF DestinationRowButton::lineRect() const
{
    return QRectF(padX, padY, width() - 2.0 * padX, tileSize);
}

QRectF DestinationRowButton::barRect() const
{
    const QRectF line = lineRect();
    return QRectF(line.left(), line.bottom() + barGap, line.width(), barHeight);
}

QRectF DestinationRowButton::filledRect() const
{
    const QRectF bar = barRect();
    return QRectF(bar.topLeft(), QSizeF(bar.width() * std::clamp(m_row.fraction, 0.0, 1.0), bar.height()));
}

void DestinationRowButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const QRectF line = lineRect();
    m_tile->setGeometry(QRect(int(line.left()), int(line.top()), int(tileSize), int(tileSize)));
}

void DestinationRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_first)
        painter.fillRect(QRectF(padX, 0, width() - 2.0 * padX, 0.5), m_theme.color(Theme::divider));

    const QRectF line = lineRect();
    const QFont countFont = Fonts::system(13, QFont::DemiBold);
    const QString count = QString::number(m_row.count);
    const double countWidth = QFontMetricsF(countFont).horizontalAdvance(count);
    const QRectF countRect(line.right() - countWidth, line.top(), countWidth, line.height());
    const double titleLeft = line.left() + tileSize + lineSpacing;
    const QRectF titleRect(titleLeft, line.top(), countRect.left() - lineSpacing - titleLeft, line.height());

    const QFont titleFont = Fonts::system(13, QFont::Medium);
    painter.setFont(titleFont);
    painter.setPen(m_theme.color(Theme::ink));
    const QString title
        = QFontMetricsF(titleFont).elidedText(QString::fromStdString(m_row.title), Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(countFont);
    painter.drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, count);

    const QRectF bar = barRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::well));
    painter.drawRoundedRect(bar, barHeight / 2.0, barHeight / 2.0);
    const QRectF filled = filledRect();
    if (filled.width() > 0.0) {
        painter.setBrush(m_theme.color(m_color));
        const double radius = std::min(barHeight, filled.width()) / 2.0;
        painter.drawRoundedRect(filled, radius, radius);
    }
}

DestinationInspector::DestinationInspector(
    Theme& theme, AppModel& model, Target target, InspectorActions actions, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_target(std::move(target))
    , m_actions(std::move(actions))
    , m_bar(new InspectorBar(theme, QString(), m_actions.close))
    , m_title(new QNElidedText)
    , m_hero(new Hero(theme, model))
    , m_group(new QNGroup(theme, 0.0))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    auto* body = new InspectorBody(theme);
    column->addWidget(body, 1);

    m_bar->addWidget(m_title, 1);

    body->addWidget(m_hero);
    auto* rules = new QWidget;
    auto* stack = new QVBoxLayout(rules);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new QNSec(theme, QStringLiteral("Rules that open here")));
    stack->addWidget(m_group);
    body->addWidget(rules);

    for (auto signal : {&AppModel::rulesChanged, &AppModel::browsersChanged, &AppModel::profilesChanged})
        connect(&m_model, signal, this, &DestinationInspector::refresh);
    connect(&m_theme, &Theme::changed, this, &DestinationInspector::applyTheme);
    applyTheme();
}

void DestinationInspector::setCounts(const LinkCounts::Table& counts, const QString& period)
{
    if (counts == m_counts && period == m_period)
        return;
    m_counts = counts;
    m_period = period;
    refresh();
}

void DestinationInspector::refresh()
{
    m_summary = DestinationSummary::of(m_model, m_target, m_counts, m_period.toStdString());
    const QString label = text(m_summary.label);
    m_bar->setTitle(label);
    m_title->setText(label);
    m_hero->setValues(m_target.app, m_target.app, label, text(m_summary.caption));

    // Rows are kept and refilled, so a row under the pointer keeps its highlight.
    while (m_rows.size() > m_summary.rows.size()) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    while (m_rows.size() < m_summary.rows.size()) {
        auto* row = new DestinationRowButton(m_theme, m_model);
        const std::size_t index = m_rows.size();
        connect(row, &QAbstractButton::clicked, this, [this, index] {
            if (index < m_summary.rows.size() && m_actions.select)
                m_actions.select(m_summary.rows[index].selects);
        });
        m_group->addWidget(row);
        m_rows.push_back(row);
    }
    const DynamicColor color = targetColor(m_target, m_model, m_theme);
    for (std::size_t index = 0; index < m_rows.size(); ++index)
        m_rows[index]->setRow(m_summary.rows[index], index == 0, color);
}

void DestinationInspector::applyTheme()
{
    m_title->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(m_title, m_theme.color(Theme::ink));
    // The bars take the accent colour for some destinations.
    refresh();
}

} // namespace quarn
