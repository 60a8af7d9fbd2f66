#include "ui/rules/ChartLegend.h"

#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quarn {

namespace ChartLegend {

std::vector<Item> items()
{
    return {
        {QStringLiteral("Thicker line, more links"), std::nullopt},
        {QStringLiteral("Rule is off"), Theme::faint},
        {QStringLiteral("Never runs, an earlier rule wins"), Theme::amber},
    };
}

} // namespace ChartLegend

namespace {

void paintSample(QPainter& painter, QPointF topLeft, const QColor& color)
{
    QPen pen(color, 2.0, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    // Dash lengths count in pen widths: 3 drawn and 4 apart.
    pen.setDashPattern({1.5, 2.0});
    pen.setDashOffset(0.0);
    painter.setPen(pen);
    painter.drawLine(topLeft + QPointF(1, 3), topLeft + QPointF(21, 3));
}

} // namespace

LegendPill::LegendPill(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
}

double LegendPill::contentWidth() const
{
    const QFontMetricsF metrics(Fonts::system(ChartLegend::fontSize));
    double width = 0.0;
    bool first = true;
    for (const ChartLegend::Item& item : ChartLegend::items()) {
        if (!first)
            width += ChartLegend::spacing;
        first = false;
        if (item.sample)
            width += ChartLegend::sampleWidth + ChartLegend::sampleSpacing;
        width += metrics.horizontalAdvance(item.text);
    }
    return width;
}

QRectF LegendPill::pillRect() const
{
    return QRectF(room, room, std::ceil(contentWidth() + 2 * padding), height);
}

QSize LegendPill::sizeHint() const
{
    const QRectF pill = pillRect();
    return QSize(int(std::ceil(pill.width())) + 2 * room, int(height) + 2 * room);
}

void LegendPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    const double radius = pill.height() / 2.0;
    paintShadow(painter, pill, radius, 0.08, 8.0, 3.0);
    paintCard(painter, pill, radius, m_theme.color(Theme::card), m_theme.color(Theme::hairline));

    const QFont font = Fonts::system(ChartLegend::fontSize);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    double x = pill.left() + padding;
    const double centre = pill.center().y();
    for (const ChartLegend::Item& item : ChartLegend::items()) {
        if (item.sample) {
            paintSample(painter, QPointF(x, centre - ChartLegend::sampleHeight / 2), m_theme.color(*item.sample));
            x += ChartLegend::sampleWidth + ChartLegend::sampleSpacing;
        }
        const double width = metrics.horizontalAdvance(item.text);
        painter.setPen(m_theme.color(Theme::secondary));
        painter.drawText(QRectF(x, pill.top(), width + 1, pill.height()), Qt::AlignLeft | Qt::AlignVCenter, item.text);
        x += width + ChartLegend::spacing;
    }
}

} // namespace quarn
