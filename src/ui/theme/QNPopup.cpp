#include "ui/theme/QNPopup.h"

#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quarn {

QNPopup::QNPopup(Theme& theme, const QString& label, QNPopupStyle style, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_style(style)
    , m_menu(new QMenu(this))
    , m_hoverAmount(theme.clock(), 0.0)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(m_style.field ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(Fonts::system(m_style.fontSize()));
    setLabel(label);
    applyTheme();
    attachShadow();

    connect(&m_hoverAmount, &Animated::changed, this, &QNPopup::redraw);
    connect(&m_theme, &Theme::changed, this, [this] {
        applyTheme();
        redraw();
    });
}

QNPopup::~QNPopup()
{
    delete m_shadow;
}

void QNPopup::setLabel(const QString& label)
{
    setAccessibleName(label);
    if (m_text) {
        m_text->setText(label);
        // Told here too: the label's own notice reaches only a popup on screen,
        // and a layout may have measured this one before.
        updateGeometry();
        return;
    }
    m_text = new QNElidedText(label);
    setLabelWidget(m_text);
}

void QNPopup::setLabelWidget(QWidget* label)
{
    if (label == m_label)
        return;
    delete m_label;
    if (label != m_text)
        m_text = nullptr;
    m_label = label;
    if (m_label) {
        m_label->setParent(this);
        // The whole rectangle is the button.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->show();
    }
    updateGeometry();
    placeLabel();
}

QString QNPopup::shownText() const
{
    return m_text ? m_text->shownText() : QString();
}

void QNPopup::applyTheme()
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, m_theme.color(Theme::ink));
    colours.setColor(QPalette::Text, m_theme.color(Theme::ink));
    // Labels inside a button draw in the button text colour.
    colours.setColor(QPalette::ButtonText, m_theme.color(Theme::ink));
    setPalette(colours);
}

void QNPopup::attachShadow()
{
    if (m_shadow || !parentWidget())
        return;
    m_shadow = new ShadowUnder(this, [this] { return shadowShape(); });
}

void QNPopup::redraw()
{
    update();
    if (m_shadow)
        m_shadow->update();
}

ChromeLook QNPopup::look() const
{
    return QNPopupStyle::look(m_hoverAmount.value(), m_theme.appearance());
}

ShadowShape QNPopup::shadowShape() const
{
    const ChromeLook current = look();
    return ShadowShape{QRectF(rect()), m_style.cornerRadius(), current.shadowOpacity, current.shadowRadius, 1.0};
}

double QNPopup::chevronSide() const
{
    return Symbols::side(QNPopupStyle::chevronSize);
}

QSize QNPopup::sizeHint() const
{
    const double label = m_label ? m_label->sizeHint().width() : 0.0;
    double width = m_style.leading() + label + 2.0 * QNPopupStyle::spacing + chevronSide() + m_style.trailing();
    if (!m_style.field && m_style.width)
        width = std::max(width, *m_style.width);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(m_style.height()));
}

QSize QNPopup::minimumSizeHint() const
{
    if (!m_style.field)
        return sizeHint();
    const double label = m_label ? std::max(0, m_label->minimumSizeHint().width()) : 0.0;
    const double width = m_style.leading() + label + 2.0 * QNPopupStyle::spacing + chevronSide() + m_style.trailing();
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(m_style.height()));
}

QRect QNPopup::labelRect() const
{
    if (!m_label)
        return {};
    const QSize ideal = m_label->sizeHint();
    const double room = width() - m_style.leading() - 2.0 * QNPopupStyle::spacing - chevronSide() - m_style.trailing();
    // The chevron keeps its place; the label gives way.
    const int labelWidth = std::clamp(static_cast<int>(std::floor(room)), 0, ideal.width());
    const int labelHeight = std::min(ideal.height(), height());
    return QRect(static_cast<int>(m_style.leading()), (height() - labelHeight) / 2, labelWidth, labelHeight);
}

QRectF QNPopup::chevronRect() const
{
    const double side = chevronSide();
    return QRectF(width() - m_style.trailing() - side, (height() - side) / 2.0, side, side);
}

void QNPopup::placeLabel()
{
    if (m_label)
        m_label->setGeometry(labelRect());
}

void QNPopup::paintEvent(QPaintEvent*)
{
    const ChromeLook current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double radius = m_style.cornerRadius();
    paintCard(painter, bounds, radius, current.fill, current.edge);
    Symbols::paint(
        painter, "chevron.up.chevron.down", chevronRect(), m_theme.color(Theme::ink), QNPopupStyle::chevronWeight);
}

void QNPopup::resizeEvent(QResizeEvent* event)
{
    placeLabel();
    QAbstractButton::resizeEvent(event);
}

void QNPopup::showMenu()
{
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void QNPopup::mousePressEvent(QMouseEvent* event)
{
    // Menus open as the button goes down, and the menu then has the pointer.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        showMenu();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void QNPopup::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void QNPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        showMenu();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void QNPopup::enterEvent(QEnterEvent* event)
{
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void QNPopup::leaveEvent(QEvent* event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void QNPopup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        attachShadow();
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        placeLabel();
    }
    QAbstractButton::changeEvent(event);
}

bool QNPopup::event(QEvent* event)
{
    // The label's ideal size changed: so did the popup's.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeLabel();
    }
    return QAbstractButton::event(event);
}

void QNPopup::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    m_hoverAmount.animateTo(hover ? 1.0 : 0.0, Animation::easeOut(0.1));
}

} // namespace quarn
