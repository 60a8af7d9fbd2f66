#include "ui/theme/Labels.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quarn {

void setLabelColor(QWidget* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QNElidedText::QNElidedText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void QNElidedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QString QNElidedText::shownText() const
{
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width());
}

QSize QNElidedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(
        static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))), static_cast<int>(std::ceil(metrics.height())));
}

QSize QNElidedText::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void QNElidedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

QNLabel::QNLabel(Theme& theme, const QString& title, const std::optional<QString>& sub, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_title(new QLabel(title, this))
    , m_sub(new QNElidedText(sub.value_or(QString()), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_title);
    layout->addWidget(m_sub);
    m_sub->setVisible(sub.has_value());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyTheme();
    connect(&m_theme, &Theme::changed, this, &QNLabel::applyTheme);
}

QString QNLabel::title() const
{
    return m_title->text();
}

std::optional<QString> QNLabel::sub() const
{
    if (m_sub->isHidden())
        return std::nullopt;
    return m_sub->text();
}

void QNLabel::setTitle(const QString& title)
{
    m_title->setText(title);
}

void QNLabel::setSub(const std::optional<QString>& sub)
{
    m_sub->setText(sub.value_or(QString()));
    m_sub->setVisible(sub.has_value());
}

void QNLabel::applyTheme()
{
    m_title->setFont(Fonts::system(13));
    setLabelColor(m_title, m_theme.color(Theme::ink));
    m_sub->setFont(Fonts::system(11));
    setLabelColor(m_sub, m_theme.color(Theme::secondary));
}

QNSec::QNSec(Theme& theme, const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_theme(theme)
{
    setTextFormat(Qt::PlainText);
    setContentsMargins(2, 0, 0, 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyTheme();
    connect(&m_theme, &Theme::changed, this, &QNSec::applyTheme);
}

void QNSec::applyTheme()
{
    setFont(Fonts::system(12, QFont::DemiBold));
    setLabelColor(this, m_theme.color(Theme::secondary));
}

QNNote::QNNote(Theme& theme, const QString& text, const DynamicColor& color, QWidget* parent)
    : QLabel(text, parent)
    , m_theme(theme)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setContentsMargins(2, 8, 2, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    applyTheme();
    connect(&m_theme, &Theme::changed, this, &QNNote::applyTheme);
}

void QNNote::setColor(const DynamicColor& color)
{
    m_color = color;
    applyTheme();
}

void QNNote::applyTheme()
{
    setFont(Fonts::system(12));
    setLabelColor(this, m_theme.color(m_color));
}

SymbolMark::SymbolMark(Theme& theme, const char* symbol, double pointSize, const DynamicColor& color,
    QFont::Weight weight, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_symbol(symbol)
    , m_color(color)
    , m_weight(weight)
{
    const int side = static_cast<int>(std::ceil(Symbols::side(pointSize)));
    setFixedSize(side, side);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SymbolMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, m_symbol, QRectF(rect()), m_theme.color(m_color), m_weight);
}

QNDot::QNDot(
    Theme& theme, const DynamicColor& color, double size, const std::optional<DynamicColor>& halo, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_color(color)
    , m_size(size)
    , m_halo(halo)
{
    updateSize();
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void QNDot::setColor(const DynamicColor& color)
{
    m_color = color;
    update();
}

void QNDot::setHalo(const std::optional<DynamicColor>& halo)
{
    m_halo = halo;
    updateSize();
    update();
}

void QNDot::updateSize()
{
    setFixedSize(sizeHint());
}

QSize QNDot::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size + (m_halo ? 6.0 : 0.0)));
    return QSize(side, side);
}

void QNDot::paint(
    QPainter& painter, QPointF centre, double size, const QColor& color, const std::optional<QColor>& halo)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (halo) {
        painter.setBrush(*halo);
        painter.drawEllipse(centre, size / 2.0 + 3.0, size / 2.0 + 3.0);
    }
    painter.setBrush(color);
    painter.drawEllipse(centre, size / 2.0, size / 2.0);
    painter.restore();
}

void QNDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::optional<QColor> halo;
    if (m_halo)
        halo = m_theme.color(*m_halo);
    paint(painter, QRectF(rect()).center(), m_size, m_theme.color(m_color), halo);
}

} // namespace quarn
