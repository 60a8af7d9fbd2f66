#include "ui/pages/PageParts.h"

#include "app/AppModel.h"
#include "ui/theme/AppIcons.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/Theme.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quarn {

namespace {

constexpr int spokes = 12;

} // namespace

PageSection::PageSection(Theme& theme, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_title(title)
    , m_group(new QNGroup(theme, 0.0))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new QNSec(theme, title));
    stack->addWidget(m_group);
}

QNRow* PageSection::addRow(double minHeight)
{
    auto* row = new QNRow(m_theme, !m_hasContent, minHeight, QNRow::defaultLeading);
    m_hasContent = true;
    m_rows.push_back(row);
    m_group->addWidget(row);
    return row;
}

void PageSection::addWidget(QWidget* widget)
{
    m_hasContent = true;
    m_group->addWidget(widget);
}

ProgramIcon::ProgramIcon(const QString& file, double side, QWidget* parent)
    : QWidget(parent)
    , m_file(file)
    , m_side(side)
{
    const int whole = static_cast<int>(std::lround(side));
    setFixedSize(whole, whole);
}

void ProgramIcon::paintEvent(QPaintEvent*)
{
    if (m_file.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = std::max<qreal>(devicePixelRatioF(), 2.0);
    painter.drawImage(
        QRectF(0, 0, m_side, m_side), AppIcons::image(m_file, static_cast<int>(std::ceil(m_side * scale))));
}

QNButton* outwardButton(Theme& theme, const QString& title, QWidget* parent)
{
    auto* button = new QNButton(theme, title, {QNButtonStyle::Kind::normal, false, false}, parent);
    button->setSymbol("arrow.up.right", 8, QFont::Bold);
    button->setSymbolAfterText(4);
    return button;
}

QNButton* linkButton(Theme& theme, const QString& title, const Url& url, QWidget* parent)
{
    QNButton* button = outwardButton(theme, title, parent);
    QObject::connect(button, &QAbstractButton::clicked, button, [url] { AppModel::open(url); });
    return button;
}

Spinner::Spinner(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames.setInterval(1000 / spokes);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

int Spinner::leadingSpoke() const
{
    const auto since
        = std::chrono::duration_cast<std::chrono::milliseconds>(m_theme.clock().monotonicNow().time_since_epoch());
    return static_cast<int>((since.count() / (1000 / spokes)) % spokes);
}

QSize Spinner::sizeHint() const
{
    const int whole = static_cast<int>(side);
    return QSize(whole, whole);
}

void Spinner::showEvent(QShowEvent* event)
{
    m_frames.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event)
{
    m_frames.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const int lead = leadingSpoke();
    QColor ink = m_theme.color(Theme::secondary);
    QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The leading spoke is brightest; those behind it fade.
        const int behind = (lead - i + spokes) % spokes;
        ink.setAlphaF(static_cast<float>(std::max(0.2, 1.0 - behind * 0.075)));
        pen.setColor(ink);
        painter.setPen(pen);
        const double angle = (i * 360.0 / spokes - 90.0) * M_PI / 180.0;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * (side * 0.22), centre + direction * (side * 0.45));
    }
}

} // namespace quarn
