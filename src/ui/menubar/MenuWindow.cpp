#include "ui/menubar/MenuWindow.h"

#include "ui/menubar/MenuBarView.h"
#include "ui/theme/Theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace quarn {

MenuWindow::MenuWindow(Theme& theme, AppModel& model, bool translucent, std::function<ScreenLayout()> screens,
    std::function<void()> quit, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_theme(theme)
    , m_translucent(translucent)
    , m_screens(std::move(screens))
    , m_view(new MenuBarView(theme, model, std::move(quit)))
{
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    setWindowTitle(QStringLiteral("Quarn menu"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the content's height, which follows what it shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_view);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void MenuWindow::popUp(const QRect& icon, ModifierFlags held)
{
    if (!m_view->menuOpened(held)) {
        orderOut();
        return;
    }
    m_icon = icon;
    // Takes the content's size now rather than after it shows.
    if (QLayout* own = layout())
        own->activate();
    place();
    show();
    raise();
    activateWindow();
}

void MenuWindow::orderOut()
{
    m_wasActive = false;
    hide();
}

void MenuWindow::place()
{
    const MenuWindowFrame::Placement placed = MenuWindowFrame::place(size(), m_icon, m_screens());
    m_placement = placed.anchor;
    move(placed.topLeft);
}

void MenuWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
    QColor glass = m_theme.color(Theme::menuGlass);
    // Nothing shows through a window that cannot be translucent.
    if (!m_translucent)
        glass.setAlpha(255);
    painter.fillPath(shape, glass);
    painter.setPen(QPen(m_theme.color(Theme::hairline), 0.5));
    painter.drawPath(shape);
}

void MenuWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_translucent) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    // A row opening or closing: the window keeps its side of the icon.
    if (isVisible())
        place();
}

void MenuWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            m_wasActive = true;
        else if (m_wasActive && isVisible())
            orderOut();
    }
    QWidget::changeEvent(event);
}

void MenuWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        orderOut();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quarn
