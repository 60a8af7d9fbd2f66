#include "ui/pages/MenuPreview.h"

#include "app/AppModel.h"
#include "ui/menubar/MenuBarGlyph.h"
#include "ui/menubar/QuarnGlyph.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr double menuInset = 4.0;
constexpr double lineInset = 8.0;
constexpr double menuRadius = 10.0;
constexpr double dividerHeight = 3.0 + 0.5 + 3.0;
constexpr double itemHeight = 22.0;
constexpr double tileSize = 14.0;
constexpr double frameInterval = 16; // milliseconds

double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

QFont titleFont()
{
    return Fonts::system(12, QFont::DemiBold);
}

QFont statusFont()
{
    return Fonts::system(11);
}

QFont headingFont()
{
    return Fonts::system(11, QFont::DemiBold);
}

QFont captionFont()
{
    return Fonts::system(10.5);
}

QFont itemFont()
{
    return Fonts::system(12);
}

QFont cardFont()
{
    return Fonts::system(12);
}

double headerHeight()
{
    return 5.0 + lineHeight(titleFont()) + lineHeight(statusFont()) + 5.0;
}

double headingHeight()
{
    return 2.0 + lineHeight(headingFont()) + 2.0;
}

// The caption wraps rather than lose its end in a narrow menu.
double captionTextHeight()
{
    constexpr double across = MenuPreview::menuWidth - 2 * (menuInset + lineInset);
    return std::ceil(QFontMetricsF(captionFont())
                         .boundingRect(QRectF(0, 0, across, 1000), Qt::TextWordWrap, MenuPreview::captionText)
                         .height());
}

double captionHeight()
{
    return 2.0 + captionTextHeight();
}

// Pause, settings and quit with the dividers before them.
double lowerHeight()
{
    return 2 * dividerHeight + 3 * itemHeight;
}

double unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

double between(double from, double to, double t)
{
    return from + (to - from) * t;
}

Animation shownChange()
{
    return Animation::spring(0.35, 0.88);
}

Animation countChange()
{
    return Animation::spring(0.45, 0.9);
}

void paintGlyph(QPainter& painter, MenuBarIcon icon, const QRectF& frame, const QColor& color)
{
    const MenuBarGlyph::Layout glyph = MenuBarGlyph::layout(icon, 11);
    QRectF box(QPointF(), glyph.box);
    box.moveCenter(frame.center());
    if (glyph.symbol)
        Symbols::paint(painter, *glyph.symbol, box, color, QFont::DemiBold);
    else
        QuarnGlyph::paint(painter, box, color, QFont::DemiBold);
}

} // namespace

const QString MenuPreview::cardText
    = QStringLiteral("No icon, still running. Open Quarn from the application menu and this window comes back.");
const QString MenuPreview::captionText = QStringLiteral("Examples until your own links come through");

MenuPreview::MenuPreview(Theme& theme, AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_panelEdge(ScreenLayout::current().mainPanelEdge())
    , m_tiles(theme, model, tileSize)
    , m_shown(theme.clock(), 1.0, this)
    , m_iconFade(theme.clock(), 1.0, this)
    , m_menuHeight(theme.clock(), 0.0, this)
    , m_recent(theme.clock(), 1.0, this)
    , m_caption(theme.clock(), 1.0, this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_frames.setInterval(static_cast<int>(frameInterval));
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &MenuPreview::follow);
    for (Animated* value : {&m_shown, &m_iconFade, &m_menuHeight, &m_recent, &m_caption})
        connect(value, &Animated::changed, this, &MenuPreview::follow);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    // A link that comes in, today's count and the browsers show at once.
    for (auto signal : {&AppModel::recentLinksChanged, &AppModel::linksTodayChanged, &AppModel::browsersChanged})
        connect(&m_model, signal, this, [this] { refresh(false); });
    refresh(false);
}

void MenuPreview::setSettings(const MenuBarPageTexts::Settings& settings)
{
    const MenuBarPageTexts::Settings before = m_settings;
    const bool first = !m_hasSettings;
    m_settings = settings;
    m_hasSettings = true;
    const bool animate = !first && isVisible();

    if (animate && before.shown != settings.shown)
        m_shown.animateTo(settings.shown ? 1.0 : 0.0, shownChange());
    else
        m_shown.jumpTo(settings.shown ? 1.0 : 0.0);

    if (animate && !(before.icon == settings.icon)) {
        m_leavingIcon = before.icon;
        m_iconFade.jumpTo(0.0);
        m_iconFade.animateTo(1.0, Animation::easeOut(0.2));
    } else if (!(before.icon == settings.icon)) {
        m_leavingIcon.reset();
        m_iconFade.jumpTo(1.0);
    }
    refresh(animate && before.recentCount != settings.recentCount);
}

void MenuPreview::refresh(bool countChanged)
{
    const auto& links = m_model.recentLinks();
    m_rowList = MenuPreviewContent::rows(links, m_model.browsers(), m_settings.recentCount);
    m_rows.set(m_rowList, m_theme.clock().monotonicNow(), countChanged);

    const double recent = MenuPreviewContent::hasRecent(m_settings.recentCount) ? 1.0 : 0.0;
    const double caption = showsCaption() ? 1.0 : 0.0;
    const double height = menuHeight();
    if (countChanged) {
        m_recent.animateTo(recent, countChange());
        m_caption.animateTo(caption, countChange());
        m_menuHeight.animateTo(height, countChange());
    } else {
        m_recent.jumpTo(recent);
        m_caption.jumpTo(caption);
        m_menuHeight.jumpTo(height);
    }
    follow();
}

void MenuPreview::setPanelEdge(ScreenArea::PanelEdge edge)
{
    m_panelEdge = edge;
    update();
}

QRectF MenuPreview::stripRect() const
{
    const double top = m_panelEdge == ScreenArea::PanelEdge::bottom ? height() - stripHeight : 0.0;
    return QRectF(0, top, width(), stripHeight);
}

QRectF MenuPreview::menuRect() const
{
    // Hanging from a panel at the top, standing on one at the bottom.
    const double menuHeight = m_menuHeight.value();
    const double top = m_panelEdge == ScreenArea::PanelEdge::bottom ? stripRect().top() - 5.0 - menuHeight
                                                                    : stripRect().bottom() + 5.0;
    return QRectF(width() - 8.0 - menuWidth, top, menuWidth, menuHeight);
}

QString MenuPreview::statusText() const
{
    return MenuPreviewContent::status(m_settings.countInMenu, m_model.linksToday());
}

bool MenuPreview::showsCaption() const
{
    return MenuPreviewContent::showsCaption(m_model.recentLinks(), m_settings.recentCount);
}

std::vector<MenuPreviewRows::Shown> MenuPreview::shownRows() const
{
    return m_rows.at(m_theme.clock().monotonicNow());
}

double MenuPreview::menuHeightFor(std::size_t rows, bool recent, bool caption) const
{
    double height = 2 * menuInset + headerHeight() + lowerHeight();
    if (recent)
        height += dividerHeight + headingHeight() + static_cast<double>(rows) * rowHeight
            + (caption ? captionHeight() : 0.0);
    return height;
}

double MenuPreview::menuHeight() const
{
    return menuHeightFor(m_rows.count(), MenuPreviewContent::hasRecent(m_settings.recentCount), showsCaption());
}

double MenuPreview::cardHeight() const
{
    const QRectF text
        = QFontMetricsF(cardFont())
              .boundingRect(QRectF(0, 0, cardWidth, 10000), Qt::TextWordWrap | Qt::AlignHCenter, cardText);
    return 46.0 + 16.0 + std::ceil(text.height());
}

double MenuPreview::targetHeight() const
{
    const double content = m_settings.shown ? 5.0 + menuHeight() + 18.0 : 28.0 + cardHeight() + 28.0;
    return std::max(pictureMinimum, stripHeight + content);
}

void MenuPreview::follow()
{
    const double withMenu = stripHeight + 5.0 + m_menuHeight.value() + 18.0;
    const double withCard = stripHeight + 28.0 + cardHeight() + 28.0;
    const double height = std::max(pictureMinimum, between(withCard, withMenu, unit(m_shown.value())));
    const int whole = static_cast<int>(std::ceil(height));
    if (minimumHeight() != whole || maximumHeight() != whole)
        setFixedHeight(whole);
    if (m_rows.isMoving(m_theme.clock().monotonicNow()))
        m_frames.start();
    else
        m_frames.stop();
    update();
}

void MenuPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture(rect());
    QPainterPath outline;
    outline.addRoundedRect(picture, 12, 12);
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(picture, m_theme.color(Theme::backdrop));
    paintStrip(painter);

    const double shown = unit(m_shown.value());
    if (shown > 0.0) {
        painter.save();
        painter.setOpacity(shown);
        paintMenu(painter, menuRect());
        painter.restore();
    }
    if (shown < 1.0) {
        painter.save();
        painter.setOpacity(1.0 - shown);
        const double top = m_panelEdge == ScreenArea::PanelEdge::bottom ? 28.0 : stripHeight + 28.0;
        paintCard(painter, QRectF((width() - cardWidth) / 2.0, top, cardWidth, cardHeight()));
        painter.restore();
    }
    painter.restore();
    painter.setPen(QPen(m_theme.color(Theme::hairline), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(picture.adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
}

void MenuPreview::paintStrip(QPainter& painter)
{
    const QRectF strip = stripRect();
    painter.fillRect(strip, m_theme.color(Theme::menuBarGlass));
    // Its edge towards the screen.
    const double edge = m_panelEdge == ScreenArea::PanelEdge::bottom ? strip.top() : strip.bottom() - 0.5;
    painter.fillRect(QRectF(0, edge, width(), 0.5), QColor(0, 0, 0, 31));
    const QColor ink = m_theme.color(Theme::ink);
    const double middle = strip.center().y();

    // Right to left: the clock, the icon.
    const QFont clock = Fonts::system(11.5);
    const QString time = QStringLiteral("10:42");
    const double clockWidth = QFontMetricsF(clock).horizontalAdvance(time);
    double right = width() - 12.0;
    painter.setFont(clock);
    painter.setPen(ink);
    painter.drawText(
        QRectF(right - clockWidth, strip.top(), clockWidth, stripHeight), Qt::AlignLeft | Qt::AlignVCenter, time);
    right -= clockWidth + 14.0;

    const double shown = unit(m_shown.value());
    if (shown <= 0.0)
        return;
    const QRectF frame(right - 26.0, middle - 9.0, 26.0, 18.0);
    if (frame.left() < 12.0)
        return;
    painter.save();
    painter.setOpacity(shown);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::hairline));
    painter.drawRoundedRect(frame, 5, 5);
    const double fade = unit(m_iconFade.value());
    if (m_leavingIcon && fade < 1.0) {
        painter.setOpacity(shown * (1.0 - fade));
        paintGlyph(painter, *m_leavingIcon, frame, ink);
    }
    painter.setOpacity(shown * (m_leavingIcon ? fade : 1.0));
    paintGlyph(painter, m_settings.icon, frame, ink);
    painter.restore();
}

void MenuPreview::paintMenu(QPainter& painter, const QRectF& menu)
{
    paintShadow(painter, menu, menuRadius, 0.16, 15.0, 12.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::menuGlass));
    painter.drawRoundedRect(menu, menuRadius, menuRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_theme.color(Theme::hairline), 0.5));
    painter.drawRoundedRect(menu.adjusted(0.25, 0.25, -0.25, -0.25), menuRadius, menuRadius);

    const double left = menu.left() + menuInset + lineInset;
    const double right = menu.right() - menuInset - lineInset;
    const double across = right - left;
    const QColor ink = m_theme.color(Theme::ink);
    const QColor hairline = m_theme.color(Theme::hairline);
    const auto divider = [&](double top) { painter.fillRect(QRectF(left, top + 3.0, across, 0.5), hairline); };

    // The header: the name and the status line.
    double y = menu.top() + menuInset + 5.0;
    painter.setFont(titleFont());
    painter.setPen(ink);
    painter.drawText(
        QRectF(left, y, across, lineHeight(titleFont())), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quarn"));
    y += lineHeight(titleFont());
    painter.setFont(statusFont());
    painter.setPen(m_theme.color(Theme::secondary));
    painter.drawText(QRectF(left, y, across, lineHeight(statusFont())), Qt::AlignLeft | Qt::AlignVCenter, statusText());

    // The fixed items keep to the bottom while the recent rows above them
    // come and go.
    const double recentTop = menu.top() + menuInset + headerHeight();
    const double lowerTop = menu.bottom() - menuInset - lowerHeight();
    if (const double recent = unit(m_recent.value()); recent > 0.0 && lowerTop > recentTop) {
        painter.save();
        painter.setClipRect(QRectF(menu.left(), recentTop, menu.width(), lowerTop - recentTop), Qt::IntersectClip);
        painter.setOpacity(painter.opacity() * recent);
        divider(recentTop);
        const double headingTop = recentTop + dividerHeight;
        painter.setFont(headingFont());
        painter.setPen(m_theme.color(Theme::secondary));
        painter.drawText(QRectF(left, headingTop + 2.0, across, lineHeight(headingFont())),
            Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Recent"));
        const double rowsTop = headingTop + headingHeight();
        const QFont host = itemFont();
        const double hostLeft = left + tileSize + 6.0;
        const double hostWidth = right - tileSize - 6.0 - hostLeft;
        const double base = painter.opacity();
        for (const MenuPreviewRows::Shown& row : shownRows()) {
            const double top = rowsTop + row.number * rowHeight - row.offset;
            const double middle = top + rowHeight / 2.0;
            painter.setOpacity(base * row.presence);
            painter.save();
            painter.translate(left, middle - tileSize / 2.0);
            m_tiles.paint(painter, row.row.source);
            painter.restore();
            painter.save();
            painter.translate(right - tileSize, middle - tileSize / 2.0);
            m_tiles.paint(painter, row.row.target);
            painter.restore();
            painter.setFont(host);
            painter.setPen(ink);
            painter.drawText(QRectF(hostLeft, top, hostWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(host).elidedText(row.row.host, Qt::ElideRight, hostWidth));
        }
        if (const double caption = unit(m_caption.value()); caption > 0.0) {
            painter.setOpacity(base * caption);
            painter.setFont(captionFont());
            painter.setPen(m_theme.color(Theme::tertiary));
            painter.drawText(QRectF(left, lowerTop - captionTextHeight(), across, captionTextHeight()),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, captionText);
        }
        painter.restore();
    }

    double item = lowerTop;
    const auto line = [&](const QString& title, const QString& shortcut) {
        const QRectF box(left, item, across, itemHeight);
        painter.setFont(itemFont());
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, title);
        if (!shortcut.isEmpty()) {
            painter.setPen(m_theme.color(Theme::tertiary));
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, shortcut);
        }
        item += itemHeight;
    };
    divider(item);
    item += dividerHeight;
    line(QStringLiteral("Pause for 1 hour"), QString());
    line(QStringLiteral("Settings…"), QStringLiteral("Ctrl+,"));
    divider(item);
    item += dividerHeight;
    line(QStringLiteral("Quit Quarn"), QStringLiteral("Ctrl+Q"));
}

void MenuPreview::paintCard(QPainter& painter, const QRectF& card)
{
    // A search field that finds Quarn, and how to get back here.
    const QRectF field(card.left(), card.top(), card.width(), 46.0);
    paintShadow(painter, field, 12.0, 0.16, 15.0, 12.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::menuGlass));
    painter.drawRoundedRect(field, 12, 12);

    const QColor ink = m_theme.color(Theme::ink);
    double x = field.left() + 14.0;
    const double glass = Symbols::side(15);
    Symbols::paint(painter, "magnifyingglass", QRectF(x, field.center().y() - glass / 2, glass, glass), ink);
    x += glass + 10.0;
    const QFont name = Fonts::system(17);
    painter.setFont(name);
    painter.setPen(ink);
    painter.drawText(QRectF(x, field.top(), field.right() - 14.0 - x, field.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Quarn"));
    painter.setFont(Fonts::system(11));
    painter.setPen(m_theme.color(Theme::tertiary));
    painter.drawText(QRectF(x, field.top(), field.right() - 14.0 - x, field.height()),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Application"));

    painter.setFont(cardFont());
    painter.setPen(m_theme.color(Theme::label));
    painter.drawText(QRectF(card.left(), field.bottom() + 16.0, card.width(), card.bottom() - field.bottom() - 16.0),
        Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, cardText);
}

} // namespace quarn
