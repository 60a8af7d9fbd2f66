#include "ui/theme/Containers.h"

#include "ui/theme/Animation.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace quarn {

namespace {

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

namespace {

// The card's content, top to bottom: what cannot take the card's full width
// is centred in it, unless it was added with an alignment of its own.
class CardLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    void setGeometry(const QRect& rect) override
    {
        QVBoxLayout::setGeometry(rect);
        const QRect content = rect.marginsRemoved(contentsMargins());
        for (int index = 0; index < count(); ++index) {
            QLayoutItem* item = itemAt(index);
            QWidget* widget = item->widget();
            if (!widget || widget->isHidden() || (item->alignment() & Qt::AlignHorizontal_Mask))
                continue;
            QRect geometry = widget->geometry();
            if (geometry.width() >= content.width())
                continue;
            geometry.moveLeft(content.left() + (content.width() - geometry.width()) / 2);
            widget->setGeometry(geometry);
        }
    }
};

} // namespace

void strokeEdge(QPainter& painter, const QRectF& frame, double radius, const QColor& color)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 0.5));
    painter.drawRoundedRect(frame.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
}

void paintCard(QPainter& painter, const QRectF& frame, double radius, const QBrush& fill, const QColor& edge)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, radius, radius);
    strokeEdge(painter, frame, radius, edge);
}

CardEdge::CardEdge(Theme& theme, double cornerRadius, QWidget* card)
    : QWidget(card)
    , m_theme(theme)
    , m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void CardEdge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    strokeEdge(painter, QRectF(rect()), m_cornerRadius, m_theme.color(Theme::hairline));
}

QNGroup::QNGroup(Theme& theme, double padding, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_layout(new CardLayout(this))
{
    m_edge = new CardEdge(theme, cornerRadius, this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(points(padding), points(padding), points(padding), points(padding));
    attachShadow();
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QNGroup::~QNGroup()
{
    delete m_shadow;
}

void QNGroup::attachShadow()
{
    if (m_shadow || !parentWidget())
        return;
    m_shadow = new ShadowUnder(this, [this] { return ShadowShape{QRectF(rect()), cornerRadius, 0.04, 0.75, 1.0}; });
}

void QNGroup::addWidget(QWidget* widget)
{
    m_layout->addWidget(widget);
}

std::optional<QPainterPath> QNGroup::clipFor(const QWidget* descendant)
{
    for (const QWidget* ancestor = descendant; ancestor; ancestor = ancestor->parentWidget()) {
        if (const auto* group = qobject_cast<const QNGroup*>(ancestor)) {
            QPainterPath outline;
            outline.addRoundedRect(QRectF(group->rect()), cornerRadius, cornerRadius);
            return outline.translated(QPointF(descendant->mapTo(group, QPoint(0, 0))) * -1.0);
        }
        if (ancestor->isWindow())
            break;
    }
    return std::nullopt;
}

void QNGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::card));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

void QNGroup::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // The edge stays over every row.
    if (m_edge && event->added() && event->child() != m_edge && event->child()->isWidgetType())
        m_edge->raise();
}

void QNGroup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        attachShadow();
    QWidget::changeEvent(event);
}

void QNGroup::resizeEvent(QResizeEvent* event)
{
    m_edge->setGeometry(rect());
    QWidget::resizeEvent(event);
}

QNRow::QNRow(Theme& theme, bool first, double minHeight, double leading, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_first(first)
    , m_layout(new QHBoxLayout)
{
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(points(leading), points(verticalPadding), points(trailing), points(verticalPadding));
    m_layout->setSpacing(points(spacing));
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The content takes what it can use; the trailing spacer takes the rest,
    // which keeps fixed-size content at the leading edge.
    outer->addLayout(m_layout, 1);
    outer->addStretch(0);
    setMinimumHeight(points(minHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyTheme();
    connect(&m_theme, &Theme::changed, this, &QNRow::applyTheme);
}

void QNRow::setFirst(bool first)
{
    if (first == m_first)
        return;
    m_first = first;
    update();
}

void QNRow::addWidget(QWidget* widget, int stretch)
{
    m_layout->addWidget(widget, stretch, Qt::AlignVCenter);
}

void QNRow::addStretch(int stretch)
{
    m_layout->addStretch(stretch);
}

void QNRow::applyTheme()
{
    // Content that sets no font or colour of its own takes the row's.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_theme.color(Theme::ink));
    palette.setColor(QPalette::Text, m_theme.color(Theme::ink));
    setPalette(palette);
    setFont(Fonts::system(13));
    update();
}

void QNRow::paintEvent(QPaintEvent*)
{
    if (m_first)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, width(), 0.5), m_theme.color(Theme::divider));
}

QNHoverRow::QNHoverRow(Theme& theme, QWidget* target, double radius)
    : QObject(target)
    , m_theme(theme)
    , m_target(target)
    , m_radius(radius)
    , m_amount(theme.clock(), 0.0)
{
    target->installEventFilter(this);
    connect(&m_amount, &Animated::changed, target, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, target, qOverload<>(&QWidget::update));
}

QColor QNHoverRow::fill() const
{
    return blend(m_theme.color(Theme::clear), m_theme.color(Theme::hover), m_amount.value());
}

void QNHoverRow::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    m_amount.animateTo(hover ? 1.0 : 0.0, Animation::easeOut(0.1));
}

bool QNHoverRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        setHover(true);
        break;
    case QEvent::Leave:
        setHover(false);
        break;
    case QEvent::Paint: {
        // Painted before the widget's own paint event, so it lies behind.
        const QColor color = fill();
        if (color.alpha() > 0) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(m_target->rect()), m_radius, m_radius);
            // A row at a card's edge keeps inside the card's rounded corners.
            if (const auto outline = QNGroup::clipFor(m_target))
                shape = shape.intersected(*outline);
            QPainter painter(m_target);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(shape, color);
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void styleScrollBar(Theme& theme, QAbstractScrollArea* area)
{
    const auto apply = [&theme, area] {
        area->verticalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0px; }"
                           "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                .arg(theme.color(Theme::track).name(QColor::HexRgb)));
    };
    apply();
    QObject::connect(&theme, &Theme::changed, area, apply);
}

} // namespace quarn
