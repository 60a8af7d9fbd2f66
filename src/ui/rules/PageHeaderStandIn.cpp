#include "ui/rules/PageHeaderStandIn.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quarn {

namespace {

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

StandInPageHeader::StandInPageHeader(
    Theme& theme, const QString& title, const std::optional<QString>& sub, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_row(new QHBoxLayout(this))
    , m_title(new QLabel(title))
    , m_trailing(new QHBoxLayout)
{
    setFixedHeight(int(barHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->setSpacing(int(spacing));
    m_title->setTextFormat(Qt::PlainText);
    m_row->addWidget(m_title);
    if (sub) {
        m_sub = new QNElidedText(*sub);
        m_row->addWidget(m_sub, 0, Qt::AlignVCenter);
    }
    m_row->addStretch(1);
    m_trailing->setSpacing(int(trailingSpacing));
    m_row->addLayout(m_trailing);
    connect(&m_theme, &Theme::changed, this, &StandInPageHeader::applyTheme);
    setWindowLayout(m_layout);
    applyTheme();
}

void StandInPageHeader::addTrailing(QWidget* widget)
{
    m_trailing->addWidget(widget, 0, Qt::AlignVCenter);
}

void StandInPageHeader::setWindowLayout(const StandInWindowLayout& layout)
{
    m_layout = layout;
    m_row->setContentsMargins(int(leading(layout)), 0, int(trailing), 0);
    if (m_sub)
        m_sub->setVisible(layout.wide);
}

void StandInPageHeader::applyTheme()
{
    QFont titleFont = Fonts::system(15, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
    m_title->setFont(titleFont);
    setTextColor(m_title, m_theme.color(Theme::ink));
    if (m_sub) {
        m_sub->setFont(Fonts::system(12));
        setTextColor(m_sub, m_theme.color(Theme::secondary));
    }
    update();
}

void StandInPageHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), m_theme.color(Theme::hairline));
}

} // namespace quarn
