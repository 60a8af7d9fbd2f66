#include "ui/onboarding/MenuBarDemoView.h"

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/UserDefaults.h"
#include "ui/menubar/MenuBarGlyph.h"
#include "ui/menubar/QuarnGlyph.h"
#include "ui/onboarding/Wallpaper.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr double stripLeading = 12.0;
constexpr double stripTrailing = 20.0;
constexpr double stripSpacing = 14.0;
constexpr double iconFrameWidth = 26.0;
constexpr double iconFrameHeight = 18.0;
constexpr double menuTile = 12.0;
constexpr double menuInset = 3.0;
constexpr double menuRowInset = 7.0;
constexpr double recentRowHeight = 18.0;
const QString clock = QStringLiteral("10:42");

QFont clockFont()
{
    return Fonts::system(11.5);
}

double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace

MenuBarDemoView::MenuBarDemoView(
    Theme& theme, AppModel& model, Scheduler& scheduler, double cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_cornerRadius(cornerRadius)
    , m_panelEdge(ScreenLayout::current().mainPanelEdge())
    , m_demo(scheduler)
    , m_icon(theme.clock(), 1.0, this)
    , m_menu(theme.clock(), 0.0, this)
    , m_tiles(theme, model, menuTile)
{
    setFixedHeight(bandHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_demo.onChange = [this](const MenuBarDemo::Change& change) { changed(change); };
    connect(&m_icon, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_menu, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    connect(&m_model, &AppModel::changed, this, qOverload<>(&QWidget::update));
}

void MenuBarDemoView::changed(const MenuBarDemo::Change& change)
{
    Animated& value = change.what == MenuBarDemo::Change::What::icon ? m_icon : m_menu;
    const double target = change.on ? 1.0 : 0.0;
    if (change.animation && isVisible())
        value.animateTo(target, *change.animation);
    else
        value.jumpTo(target);
}

void MenuBarDemoView::setPanelEdge(ScreenArea::PanelEdge edge)
{
    m_panelEdge = edge;
    update();
}

QRectF MenuBarDemoView::placed(const QRectF& fromTop) const
{
    if (m_panelEdge == ScreenArea::PanelEdge::top)
        return fromTop;
    return QRectF(fromTop.left(), height() - fromTop.bottom(), fromTop.width(), fromTop.height());
}

QRectF MenuBarDemoView::stripRect() const
{
    return placed(QRectF(0, 0, width(), stripHeight));
}

QRectF MenuBarDemoView::menuRect() const
{
    const double header = 4 + lineHeight(Fonts::system(11, QFont::DemiBold)) + lineHeight(Fonts::system(10)) + 4;
    const double divider = 2 + 0.5 + 2;
    const double recent = 1 + lineHeight(Fonts::system(10, QFont::DemiBold)) + 1;
    const double height = 2 * menuInset + header + divider + recent + 2 * recentRowHeight;
    return placed(QRectF(width() - menuRightInset - menuWidth, stripHeight + 4, menuWidth, height));
}

QRectF MenuBarDemoView::captionRect(bool iconOn) const
{
    const MenuBarDemo::Caption caption = MenuBarDemo::caption(iconOn);
    const double height = 2 * lineHeight(Fonts::system(12));
    const double left = caption.centred ? (width() - caption.width) / 2 : width() - caption.rightInset - caption.width;
    return placed(QRectF(left, stripHeight + caption.spaceAbove, caption.width, height));
}

void MenuBarDemoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The top corners follow the card's.
    QPainterPath band;
    band.addRoundedRect(QRectF(0, 0, width(), height() + m_cornerRadius), m_cornerRadius, m_cornerRadius);
    painter.setClipPath(band);

    // The wallpaper, fully there from the panel to 45% of the height away
    // from it, then fading out.
    const qreal ratio = devicePixelRatioF();
    QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter inner(&picture);
        inner.setRenderHint(QPainter::Antialiasing);
        Wallpaper::paint(inner, QRectF(rect()), m_theme.appearance(), m_theme.color(m_theme.accentColors().base));
        const bool bottom = m_panelEdge == ScreenArea::PanelEdge::bottom;
        QLinearGradient mask(0, bottom ? height() : 0, 0, bottom ? 0 : height());
        mask.setColorAt(0.0, Qt::black);
        mask.setColorAt(0.45, Qt::black);
        mask.setColorAt(1.0, Qt::transparent);
        inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        inner.fillRect(rect(), mask);
    }
    painter.drawImage(QPointF(0, 0), picture);

    paintStrip(painter);
    paintCaption(painter);
    paintMenu(painter);
}

void MenuBarDemoView::paintStrip(QPainter& painter)
{
    const QRectF strip = stripRect();
    painter.fillRect(strip, m_theme.color(Theme::menuBarGlass));
    // Its edge towards the rest of the screen.
    painter.fillRect(placed(QRectF(0, stripHeight - 0.5, width(), 0.5)), m_theme.color(Theme::hairline));
    const QColor ink = m_theme.color(Theme::ink);
    const double middle = strip.center().y();

    // Right to left: the clock, the program's icon.
    const QFont font = clockFont();
    const double clockWidth = QFontMetricsF(font).horizontalAdvance(clock);
    const double clockLeft = width() - stripTrailing - clockWidth;
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(clockLeft, strip.top(), clockWidth, stripHeight), Qt::AlignLeft | Qt::AlignVCenter, clock);

    const double iconAmount = std::clamp(m_icon.value(), 0.0, 1.0);
    if (iconAmount <= 0.0)
        return;
    const QRectF frame(
        clockLeft - stripSpacing - iconFrameWidth, middle - iconFrameHeight / 2, iconFrameWidth, iconFrameHeight);
    if (frame.left() < stripLeading)
        return;
    painter.save();
    painter.setOpacity(iconAmount);
    const double menuAmount = std::clamp(m_menu.value(), 0.0, 1.0);
    if (menuAmount > 0.0) {
        QColor fill = m_theme.color(Theme::hairline);
        fill.setAlphaF(static_cast<float>(fill.alphaF() * menuAmount));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, 5, 5);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_theme.color(m_theme.accentColors().base), 2));
    painter.drawRoundedRect(frame.adjusted(-2, -2, 2, 2), 6, 6);

    const MenuBarIcon icon = MenuBarIcon::current(*m_model.platform().defaults);
    const MenuBarGlyph::Layout glyph = MenuBarGlyph::layout(icon, 11);
    QRectF box(QPointF(), glyph.box);
    box.moveCenter(frame.center());
    if (glyph.symbol)
        Symbols::paint(painter, *glyph.symbol, box, ink, QFont::DemiBold);
    else
        QuarnGlyph::paint(painter, box, ink, QFont::DemiBold);
    painter.restore();
}

void MenuBarDemoView::paintCaption(QPainter& painter)
{
    const double on = std::clamp(m_icon.value(), 0.0, 1.0);
    const QRectF onRect = captionRect(true);
    const QRectF offRect = captionRect(false);
    // The frame moves with the icon's change; the texts cross-fade.
    const QRectF frame(offRect.left() + (onRect.left() - offRect.left()) * on,
        offRect.top() + (onRect.top() - offRect.top()) * on, offRect.width() + (onRect.width() - offRect.width()) * on,
        onRect.height());
    painter.save();
    painter.setFont(Fonts::system(12));
    painter.setPen(m_theme.color(Theme::label));
    for (const bool iconOn : {true, false}) {
        const double opacity = iconOn ? on : 1.0 - on;
        if (opacity <= 0.0)
            continue;
        const MenuBarDemo::Caption caption = MenuBarDemo::caption(iconOn);
        painter.setOpacity(opacity);
        QTextOption option(caption.centred ? Qt::AlignHCenter : Qt::AlignRight);
        option.setWrapMode(QTextOption::WordWrap);
        painter.drawText(frame, caption.text, option);
    }
    painter.restore();
}

void MenuBarDemoView::paintMenu(QPainter& painter)
{
    const double amount = m_menu.value();
    if (amount <= 0.0)
        return;
    const QRectF menu = menuRect();
    painter.save();
    painter.setOpacity(std::clamp(amount, 0.0, 1.0));
    // Grows from 85% about its corner at the icon.
    const double scale = 0.85 + 0.15 * amount;
    const QPointF corner = m_panelEdge == ScreenArea::PanelEdge::bottom ? menu.bottomRight() : menu.topRight();
    painter.translate(corner);
    painter.scale(scale, scale);
    painter.translate(-corner);

    const double radius = 8.0;
    paintShadow(painter, menu, radius, 0.16, 10, 8);
    paintCard(painter, menu, radius, m_theme.color(Theme::menuGlass), m_theme.color(Theme::hairline));

    const double left = menu.left() + menuInset + menuRowInset;
    const double right = menu.right() - menuInset - menuRowInset;
    const double rowWidth = right - left;
    double y = menu.top() + menuInset + 4;

    const QFont name = Fonts::system(11, QFont::DemiBold);
    painter.setFont(name);
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(
        QRectF(left, y, rowWidth, lineHeight(name)), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quarn"));
    y += lineHeight(name);
    const QFont status = Fonts::system(10);
    painter.setFont(status);
    painter.setPen(m_theme.color(Theme::secondary));
    painter.drawText(QRectF(left, y, rowWidth, lineHeight(status)), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("On · ready for links"));
    y += lineHeight(status) + 4;

    y += 2;
    painter.fillRect(QRectF(left, y, rowWidth, 0.5), m_theme.color(Theme::hairline));
    y += 0.5 + 2;

    const QFont heading = Fonts::system(10, QFont::DemiBold);
    y += 1;
    painter.setFont(heading);
    painter.drawText(
        QRectF(left, y, rowWidth, lineHeight(heading)), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Recent"));
    y += lineHeight(heading) + 1;

    const QFont host = Fonts::system(10.5);
    for (const auto& row : MenuBarDemo::recentRows(m_model.platform(), m_model.browsers())) {
        const double middle = y + recentRowHeight / 2;
        painter.save();
        painter.translate(left, middle - menuTile / 2);
        m_tiles.paint(painter, row.source);
        painter.restore();
        painter.save();
        painter.translate(right - menuTile, middle - menuTile / 2);
        m_tiles.paint(painter, row.target);
        painter.restore();
        const double hostLeft = left + menuTile + 5;
        const double hostWidth = right - menuTile - 5 - hostLeft;
        painter.setFont(host);
        painter.setPen(m_theme.color(Theme::ink));
        painter.drawText(QRectF(hostLeft, y, hostWidth, recentRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(host).elidedText(row.host, Qt::ElideRight, hostWidth));
        y += recentRowHeight;
    }
    painter.restore();
}

} // namespace quarn
