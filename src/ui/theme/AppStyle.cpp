/*
 * Installs a proxy of the application's current style that paints menus, tooltips and scroll bars
 * in the theme's colours, and keeps it in step with the theme. The constructor wraps the current
 * base style, gives the proxy a Look snapshot and connects Theme::changed to apply. apply
 * refreshes that snapshot, sets the QMenu and tooltip palettes and fonts, and makes popup windows
 * and scroll bars take them. The destructor restores the previous style if the proxy is still
 * installed and resets those palettes and fonts. Scroll bar painting and hit-testing both measure
 * through grooveOf and handleOf, so they agree.
 */
#include "ui/theme/AppStyle.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

namespace quarn {

namespace {

// Menus and tooltips are windows of their own, which cannot always show
// what lies behind them: their glass is drawn solid.
QColor opaque(QColor color)
{
    color.setAlpha(255);
    return color;
}

// The colours the style draws with, taken from the theme as it is now.
struct Look {
    QColor menuFill;
    QColor menuEdge;
    QColor separator;
    QColor section;
    QColor highlight;
    QColor highlightedText;
    QColor handle;
    QColor handleActive;

    // A copy of the colours at the moment of the call: the style keeps it, so after a theme change
    // a new Look must be built or menus keep the old colours.
    static Look of(const Theme& theme)
    {
        return Look{
            .menuFill = opaque(theme.color(Theme::menuGlass)),
            .menuEdge = theme.color(Theme::border),
            .separator = theme.color(Theme::borderSoft),
            .section = theme.color(Theme::secondary),
            .highlight = theme.color(theme.accentColors().base),
            .highlightedText = theme.color(Theme::white),
            .handle = theme.color(Theme::track),
            .handleActive = theme.color(Theme::faint),
        };
    }
};

// Inside a menu: room between its edge and its items, the items' rounding,
// and how far a separator's line stays from the sides.
constexpr int menuMargin = 4;
constexpr double highlightRadius = 4.0;
constexpr int separatorInset = 8;
// Room around a tooltip's text.
constexpr int tipPadding = 5;

void drawEdge(QPainter& painter, const QRect& rect, const QColor& color)
{
    painter.save();
    painter.setPen(QPen(color, 1.0));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the one-pixel pen lies on whole pixels inside the rectangle instead
    // of straddling its edge, which would blur it and push the right and bottom lines outside.
    painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

// The track a scroll bar's handle moves in: the bar less a margin on the
// side away from the content and at both ends.
QRect grooveOf(const QStyleOptionSlider& bar)
{
    // Example: a vertical bar at (0,0) sized 10×100 gives a groove at (0,2) sized 8×96, since
    // QRect's right and bottom are inclusive.
    return bar.orientation == Qt::Vertical ? bar.rect.adjusted(0, 2, -2, -2) : bar.rect.adjusted(2, 0, -2, -2);
}

QRect handleOf(const QStyleOptionSlider& bar)
{
    const QRect groove = grooveOf(bar);
    const bool vertical = bar.orientation == Qt::Vertical;
    const int length = std::max(0, vertical ? groove.height() : groove.width());
    // In 64 bits, as maximum minus minimum can exceed the int range for a bar spanning most of it.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    // With no range to scroll, the handle fills the groove.
    int handle = length;
    if (range > 0) {
        const qint64 page = std::max(0, bar.pageStep);
        // The handle shows the page's share of everything: length 96, range 300, page 100 gives
        // 96·100/400 = 24. It is never shorter than scrollBarHandleMinimum unless the groove
        // itself is shorter, and never longer than the groove.
        const int shown = static_cast<int>(qint64(length) * page / (range + page));
        handle = std::clamp(shown, std::min(AppStyle::scrollBarHandleMinimum, length), length);
    }
    // The position is mapped onto the room left over, length minus handle: with 96 and 24, the
    // offset runs from 0 at minimum to 72 at maximum, reversed when upsideDown.
    const int offset = QStyle::sliderPositionFromValue(
        bar.minimum, bar.maximum, bar.sliderPosition, length - handle, bar.upsideDown);
    return vertical ? QRect(groove.left(), groove.top() + offset, groove.width(), handle)
                    : QRect(groove.left() + offset, groove.top(), handle, groove.height());
}

// The application's style with menus, tooltips and scroll bars drawn in
// the theme's look; everything else as the style it stands in for.
class ThemedStyle : public QProxyStyle {
public:
    explicit ThemedStyle(const QString& base)
        : QProxyStyle(base)
    {
    }

    void setLook(const Look& look) { m_look = look; }

    // Menu margins of 4 and a panel width of 1 keep items clear of the one-pixel edge drawEdge
    // paints.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            return AppStyle::scrollBarExtent;
        case PM_ScrollBarSliderMin:
            return AppStyle::scrollBarHandleMinimum;
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return menuMargin;
        case PM_ToolTipLabelFrameWidth:
            return tipPadding;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returned) const override
    {
        // Items that cannot be chosen are greyed, not engraved.
        if (hint == SH_EtchDisabledText && widget && widget->inherits("QMenu"))
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        // A tooltip gets its fill and edge from one primitive; a menu gets them from two, the
        // panel and then the frame.
        switch (element) {
        case PE_PanelMenu:
            painter->fillRect(option->rect, m_look.menuFill);
            return;
        case PE_FrameMenu:
            drawEdge(*painter, option->rect, m_look.menuEdge);
            return;
        case PE_PanelTipLabel:
            painter->fillRect(option->rect, m_look.menuFill);
            drawEdge(*painter, option->rect, m_look.menuEdge);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(
        ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            // An option of another type falls through to the base style.
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                drawMenuItem(*item, *painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (control == CC_ScrollBar) {
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                drawScrollBar(*bar, *painter);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
        const QWidget* widget) const override
    {
        if (control == CC_ScrollBar) {
            // Qt asks for these rectangles to decide what a click or drag hits, so they must match
            // what drawScrollBar paints; both come from handleOf.
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
                return scrollBarPart(*bar, part);
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

private:
    void drawMenuItem(const QStyleOptionMenuItem& item, QPainter& painter, const QWidget* widget) const
    {
        if (item.menuItemType == QStyleOptionMenuItem::Separator) {
            painter.save();
            if (item.text.isEmpty()) {
                // A plain separator: a one-pixel line across the row's middle, 8 pixels in from
                // each side.
                const double y = item.rect.center().y();
                painter.fillRect(
                    QRectF(item.rect.left() + separatorInset, y, item.rect.width() - 2 * separatorInset, 1),
                    m_look.separator);
            } else {
                // A section's title, above the items it names.
                painter.setFont(item.font);
                painter.setPen(m_look.section);
                painter.drawText(item.rect.adjusted(separatorInset, 0, -separatorInset, 0),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
            }
            painter.restore();
            return;
        }
        // A selected item that is disabled gets no accent; the base style draws it like any other.
        const bool highlighted = (item.state & State_Selected) && (item.state & State_Enabled);
        if (!highlighted) {
            QProxyStyle::drawControl(CE_MenuItem, &item, &painter, widget);
            return;
        }
        // The row under the pointer: the accent, rounded, with the text on
        // it in white; the style it stands in for draws the rest as usual.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.highlight);
        painter.drawRoundedRect(QRectF(item.rect), highlightRadius, highlightRadius);
        painter.restore();
        // The copy has State_Selected cleared so the base style paints no highlight of its own
        // over the rounded accent. Its text roles are set to white so the label stands out on the
        // accent.
        QStyleOptionMenuItem onAccent(item);
        onAccent.state &= ~State_Selected;
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            onAccent.palette.setColor(role, m_look.highlightedText);
        QProxyStyle::drawControl(CE_MenuItem, &onAccent, &painter, widget);
    }

    void drawScrollBar(const QStyleOptionSlider& bar, QPainter& painter) const
    {
        // The track is left clear; there is only a handle, and only when
        // there is something to scroll.
        if (bar.maximum <= bar.minimum)
            return;
        // Active only when the handle itself is the hovered or pressed part, so hovering the empty
        // track keeps the resting colour.
        const bool active
            = (bar.activeSubControls & SC_ScrollBarSlider) && (bar.state & (State_MouseOver | State_Sunken));
        const QRectF handle(handleOf(bar));
        // Half the shorter side, so both ends are fully round.
        const double radius = std::min(handle.width(), handle.height()) / 2.0;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(active ? m_look.handleActive : m_look.handle);
        painter.drawRoundedRect(handle, radius, radius);
        painter.restore();
    }

    static QRect scrollBarPart(const QStyleOptionSlider& bar, SubControl part)
    {
        const QRect groove = grooveOf(bar);
        const QRect handle = handleOf(bar);
        const bool vertical = bar.orientation == Qt::Vertical;
        switch (part) {
        case SC_ScrollBarGroove:
            return groove;
        case SC_ScrollBarSlider:
            return handle;
        case SC_ScrollBarSubPage:
            // Each page area runs from the groove's end to the pixel just before or after the
            // handle. With the handle at the start, the sub page has its bottom above its top and
            // so is empty.
            return vertical ? QRect(groove.topLeft(), QPoint(groove.right(), handle.top() - 1))
                            : QRect(groove.topLeft(), QPoint(handle.left() - 1, groove.bottom()));
        case SC_ScrollBarAddPage:
            return vertical ? QRect(QPoint(groove.left(), handle.bottom() + 1), groove.bottomRight())
                            : QRect(QPoint(handle.right() + 1, groove.top()), groove.bottomRight());
        // Arrow buttons and other parts get an empty rectangle.
        default:
            // No arrow buttons.
            return QRect();
        }
    }

    Look m_look;
};

// Qt tells only widgets inside windows of a change for their class; menus
// and tooltips are windows of their own. Scroll bars are drawn from the
// style alone and must draw again.
void tellPopups()
{
    // The class-name tests pick out top-level menus and tooltip labels. Sending both change events
    // makes them take the class palette and font just set.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isWindow() && (widget->inherits("QMenu") || widget->inherits("QTipLabel"))) {
            QEvent palette(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(widget, &palette);
            QEvent font(QEvent::ApplicationFontChange);
            QCoreApplication::sendEvent(widget, &font);
        } else if (qobject_cast<QScrollBar*>(widget)) {
            widget->update();
        }
    }
}

QString baseStyleName()
{
    QStyle* current = QApplication::style();
    // When the current style is already a proxy, such as one installed here, its base is used so
    // that proxies do not stack. A style with no name falls back to fusion.
    if (const auto* proxy = qobject_cast<QProxyStyle*>(current); proxy && proxy->baseStyle())
        current = proxy->baseStyle();
    const QString name = current ? current->name() : QString();
    return name.isEmpty() ? QStringLiteral("fusion") : name;
}

} // namespace

AppStyle::AppStyle(Theme& theme, QObject* parent)
    : QObject(parent)
    , m_theme(theme)
    , m_previousStyle(baseStyleName())
{
    // Built from the base style's name, not its object, because setStyle below replaces the
    // application's previous style and deletes it.
    auto* style = new ThemedStyle(m_previousStyle);
    style->setLook(Look::of(m_theme));
    m_style = style;
    // The application owns it from here.
    QApplication::setStyle(style);
    apply();
    connect(&m_theme, &Theme::changed, this, &AppStyle::apply);
}

AppStyle::~AppStyle()
{
    // Restored only when this proxy is still the application's style; a style set since is left
    // alone. If the previous name cannot be created, fusion is used.
    if (m_style && QApplication::style() == m_style.data()) {
        if (!QApplication::setStyle(m_previousStyle))
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    }
    // Resetting the QMenu and tooltip palettes and fonts to the application's own undoes what
    // apply set.
    const QPalette plain = QApplication::palette();
    QApplication::setPalette(plain, "QMenu");
    QToolTip::setPalette(plain);
    QApplication::setFont(QApplication::font(), "QMenu");
    QToolTip::setFont(QApplication::font());
    tellPopups();
}

QPalette AppStyle::menuPalette(const Theme& theme)
{
    const Look look = Look::of(theme);
    const QColor ink = theme.color(Theme::ink);
    // Starts from the application palette so roles not set here keep their usual values.
    QPalette palette = QApplication::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
            palette.setColor(group, role, look.menuFill);
        // Disabled items use the tertiary colour in every group; all other text uses the ink
        // colour.
        const QColor text = group == QPalette::Disabled ? theme.color(Theme::tertiary) : ink;
        for (QPalette::ColorRole role :
            {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::Highlight, look.highlight);
        palette.setColor(group, QPalette::HighlightedText, look.highlightedText);
        palette.setColor(group, QPalette::Mid, look.menuEdge);
    }
    return palette;
}

QPalette AppStyle::toolTipPalette(const Theme& theme)
{
    // A tooltip is drawn as a small menu.
    return menuPalette(theme);
}

QFont AppStyle::menuFont()
{
    return Fonts::system(13);
}

QFont AppStyle::toolTipFont()
{
    return Fonts::system(12);
}

void AppStyle::apply()
{
    // The proxy's look is refreshed before tellPopups, so the repaints it sets off use the new
    // colours.
    if (auto* style = static_cast<ThemedStyle*>(m_style.data()))
        style->setLook(Look::of(m_theme));
    QApplication::setPalette(menuPalette(m_theme), "QMenu");
    QToolTip::setPalette(toolTipPalette(m_theme));
    QApplication::setFont(menuFont(), "QMenu");
    QToolTip::setFont(toolTipFont());
    // Last, so that popups and scroll bars pick up palettes and fonts that are already set.
    tellPopups();
}

} // namespace quarn
