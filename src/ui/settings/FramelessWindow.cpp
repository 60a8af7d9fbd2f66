#include "ui/settings/FramelessWindow.h"

#include "ui/theme/Theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace quarn {

namespace {

// The frosted layer under the tint, where the compositor shows the desktop
// through the window: a little lighter than the window colour in light
// windows, darker in dark ones.
constexpr DynamicColor frost = dynamicColor(0xE6E4DC, 0x121211);

std::optional<QPointF> pressPosition(QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return std::nullopt;
    return mouse->globalPosition();
}

} // namespace

WindowGlass::WindowGlass(Theme& theme, const DynamicColor& tint, bool translucent, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_tint(tint)
    , m_translucent(translucent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QColor WindowGlass::material() const
{
    QColor color = m_theme.color(frost);
    color.setAlphaF(static_cast<float>(m_translucent ? materialOpacity : 0.0));
    return color;
}

QColor WindowGlass::tint() const
{
    QColor color = m_theme.color(m_tint);
    if (m_translucent)
        color.setAlphaF(static_cast<float>(color.alphaF() * tintOpacity));
    return color;
}

void WindowGlass::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), material());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(rect(), tint());
}

WindowButtons::WindowButtons(Theme& theme, QWidget* window)
    : QWidget(window)
    , m_theme(theme)
    , m_window(window)
{
    // Just around the three glyphs, so that the header and the sidebar's
    // strip beside them still move the window.
    const QRectF first = TitleBarPlaces::glyphRect(Button::close);
    const QRectF last = TitleBarPlaces::glyphRect(Button::zoom);
    setGeometry(QRectF(first.topLeft() - QPointF(2, 2), last.bottomRight() + QPointF(2, 2)).toAlignedRect());
    setAccessibleName(QStringLiteral("Window buttons"));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    // Their colours say whether the window is the active one.
    m_window->installEventFilter(this);
}

void WindowButtons::setOnlyClose(bool onlyClose)
{
    m_onlyClose = onlyClose;
    update();
}

bool WindowButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window
        && (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange))
        update();
    return QWidget::eventFilter(watched, event);
}

QRectF WindowButtons::glyphRect(Button button) const
{
    return TitleBarPlaces::glyphRect(button).translated(-QPointF(pos()));
}

QColor WindowButtons::fill(Button button) const
{
    if (!isAvailable(button) || (!m_window->isActiveWindow() && !m_hover))
        return m_theme.color(Theme::track);
    switch (button) {
    case Button::close:
        return m_theme.color(Theme::danger);
    case Button::minimize:
        return m_theme.color(Theme::amber);
    case Button::zoom:
        return m_theme.color(Theme::green);
    }
    return {};
}

void WindowButtons::activate(Button button)
{
    switch (button) {
    case Button::close:
        m_window->close();
        break;
    case Button::minimize:
        m_window->showMinimized();
        break;
    case Button::zoom:
        if (m_window->isMaximized())
            m_window->showNormal();
        else
            m_window->showMaximized();
        break;
    }
}

std::optional<WindowButtons::Button> WindowButtons::buttonAt(QPointF position) const
{
    const QPointF inWindow = position + QPointF(pos());
    for (Button button : {Button::close, Button::minimize, Button::zoom}) {
        if (TitleBarPlaces::hit(inWindow, button))
            return button;
    }
    return std::nullopt;
}

bool WindowButtons::event(QEvent* event)
{
    if (m_onlyClose
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick)) {
        // Presses beside the close button go nowhere.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!TitleBarPlaces::hit(mouse->position() + QPointF(pos()), Button::close))
            return true;
    }
    return QWidget::event(event);
}

void WindowButtons::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void WindowButtons::leaveEvent(QEvent* event)
{
    m_hover = false;
    m_pressed.reset();
    update();
    QWidget::leaveEvent(event);
}

void WindowButtons::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? buttonAt(event->position()) : std::nullopt;
    event->setAccepted(m_pressed.has_value());
    update();
}

void WindowButtons::mouseReleaseEvent(QMouseEvent* event)
{
    const auto pressed = m_pressed;
    m_pressed.reset();
    update();
    if (pressed && buttonAt(event->position()) == pressed)
        activate(*pressed);
}

void WindowButtons::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (Button button : {Button::close, Button::minimize, Button::zoom}) {
        const QRectF glyph = glyphRect(button);
        QColor color = fill(button);
        if (m_pressed == button)
            color = color.darker(115);
        painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
        painter.setBrush(color);
        painter.drawEllipse(glyph.adjusted(0.25, 0.25, -0.25, -0.25));
        if (!m_hover || !isAvailable(button))
            continue;
        // The sign of each button, in a dark ink that reads on all three.
        painter.setPen(QPen(QColor(0, 0, 0, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = glyph.center();
        const double r = 2.6;
        switch (button) {
        case Button::close:
            painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
            painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
            break;
        case Button::minimize:
            painter.drawLine(c + QPointF(-r - 0.5, 0), c + QPointF(r + 0.5, 0));
            break;
        case Button::zoom:
            painter.drawLine(c + QPointF(-r - 0.5, 0), c + QPointF(r + 0.5, 0));
            painter.drawLine(c + QPointF(0, -r - 0.5), c + QPointF(0, r + 0.5));
            break;
        }
    }
}

WindowDrag::WindowDrag(QWidget* area)
    : QObject(area)
    , m_area(area)
{
    area->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_area)
        return QObject::eventFilter(watched, event);
    QWidget* window = m_area->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto global = pressPosition(event);
        if (!global)
            break;
        QWindow* handle = window->windowHandle();
        if (handle && handle->startSystemMove())
            return true;
        // No move of the window system's own: follow the pointer.
        m_grab = global->toPoint() - window->pos();
        return true;
    }
    case QEvent::MouseMove:
        if (m_grab) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::LeftButton)
                window->move(mouse->globalPosition().toPoint() - *m_grab);
            else
                m_grab.reset();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_grab) {
            m_grab.reset();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

FramelessWindow::FramelessWindow(Theme& theme, const DynamicColor& tint, bool translucent, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // Only a window made with an alpha channel can let the desktop show
    // through; it must be asked for before the window exists.
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    m_glass = new WindowGlass(theme, tint, translucent, this);
    m_buttons = new WindowButtons(theme, this);
    setMouseTracking(true);
    qApp->installEventFilter(this);
}

FramelessWindow::~FramelessWindow() = default;

void FramelessWindow::setContent(QWidget* content)
{
    delete m_content;
    m_content = content;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
    m_buttons->raise();
}

Qt::Edges FramelessWindow::edgesAt(QPointF position) const
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return {};
    return resizeEdges(position, QSizeF(size()), resizeBand);
}

void FramelessWindow::resizeEvent(QResizeEvent* event)
{
    m_glass->setGeometry(rect());
    if (m_content)
        m_content->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void FramelessWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        m_buttons->update();
    QWidget::changeEvent(event);
}

void FramelessWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising hides too; only a real hide says the window is gone.
    if (!isMinimized())
        emit hidden();
}

void FramelessWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

void FramelessWindow::updateCursor(Qt::Edges edges)
{
    if (edges == m_cursorEdges)
        return;
    m_cursorEdges = edges;
    const bool left = edges & Qt::LeftEdge;
    const bool right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge;
    const bool bottom = edges & Qt::BottomEdge;
    if ((left && top) || (right && bottom))
        setCursor(Qt::SizeFDiagCursor);
    else if ((right && top) || (left && bottom))
        setCursor(Qt::SizeBDiagCursor);
    else if (left || right)
        setCursor(Qt::SizeHorCursor);
    else if (top || bottom)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

bool FramelessWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseMove && type != QEvent::MouseButtonPress) || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this)
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::Edges edges = edgesAt(mapFromGlobal(mouse->globalPosition()));
    if (type == QEvent::MouseMove) {
        if (mouse->buttons() == Qt::NoButton)
            updateCursor(edges);
    } else if (mouse->button() == Qt::LeftButton && edges) {
        if (QWindow* handle = windowHandle())
            handle->startSystemResize(edges);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarn
