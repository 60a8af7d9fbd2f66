#include "ui/menubar/RecentRow.h"

#include "ui/picker/PickerController.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr double tileSize = 16.0;
constexpr int lineMargin = 10;
constexpr int lineSpacing = 8;
// Under the link text of the line: its margin, the tile and the spacing.
constexpr int openLeading = 34;
constexpr int openTrailing = 10;
constexpr int openBottom = 9;
constexpr int openSpacing = 8;
constexpr int actionSpacing = 6;

QFont linkFont()
{
    return Fonts::system(13);
}

QFont timeFont()
{
    return Fonts::system(12);
}

} // namespace

RecentLinkText::RecentLinkText(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setFont(linkFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void RecentLinkText::setText(const RecentRowContent::LinkText& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

RecentRowContent::LinkText RecentLinkText::shownText() const
{
    const QString whole = m_text.host + m_text.path;
    const QString shown = QFontMetricsF(font()).elidedText(whole, Qt::ElideRight, width() + 1.0);
    if (shown == whole)
        return m_text;
    // Cut: the ellipsis goes with whichever part it ends.
    const QString kept = shown.chopped(1);
    if (kept.size() < m_text.host.size())
        return {shown, QString()};
    return {m_text.host, shown.mid(m_text.host.size())};
}

QSize RecentLinkText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text.host + m_text.path))),
        static_cast<int>(std::ceil(metrics.height())));
}

QSize RecentLinkText::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void RecentLinkText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetricsF metrics(font());
    const RecentRowContent::LinkText shown = shownText();
    const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(QPointF(0, baseline), shown.host);
    painter.setPen(m_theme.color(Theme::tertiary));
    painter.drawText(QPointF(metrics.horizontalAdvance(shown.host), baseline), shown.path);
}

RecentTime::RecentTime(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setFont(timeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void RecentTime::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

namespace {

// The widest digit of the font: every digit takes that much room.
double digitWidth(const QFontMetricsF& metrics)
{
    double widest = 0.0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

} // namespace

double RecentTime::textWidth() const
{
    const QFontMetricsF metrics(font());
    const double digit = digitWidth(metrics);
    double width = 0.0;
    for (const QChar character : m_text)
        width += character.isDigit() ? digit : metrics.horizontalAdvance(character);
    return width;
}

QSize RecentTime::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(std::max(minimumWidth, textWidth()))),
        static_cast<int>(std::ceil(metrics.height())));
}

void RecentTime::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_theme.color(Theme::tertiary));
    const QFontMetricsF metrics(font());
    const double digit = digitWidth(metrics);
    const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
    // Trailing: the text ends at the right edge.
    double x = width() - textWidth();
    for (const QChar character : m_text) {
        const double advance = metrics.horizontalAdvance(character);
        if (character.isDigit()) {
            painter.drawText(QPointF(x + (digit - advance) / 2.0, baseline), QString(character));
            x += digit;
        } else {
            painter.drawText(QPointF(x, baseline), QString(character));
            x += advance;
        }
    }
}

RecentLine::RecentLine(Theme& theme, AppModel& model, QWidget* parent)
    : QAbstractButton(parent)
    , m_source(new AppTile(theme, model, AppTile::everythingElse, tileSize))
    , m_link(new RecentLinkText(theme))
    , m_arrow(new SymbolMark(theme, "arrow.right", 8, Theme::faint, QFont::Bold))
    , m_cross(new SymbolMark(theme, "xmark", 8, Theme::faint, QFont::Bold))
    , m_target(new AppTile(theme, model, AppTile::everythingElse, tileSize))
    , m_targetFade(new QGraphicsOpacityEffect(m_target))
    , m_time(new RecentTime(theme))
{
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(lineHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(lineMargin, 0, lineMargin, 0);
    layout->setSpacing(lineSpacing);
    layout->addWidget(m_source, 0, Qt::AlignVCenter);
    layout->addWidget(m_link, 1, Qt::AlignVCenter);
    // The arrow between the tiles, or the cross in its place.
    layout->addWidget(m_arrow, 0, Qt::AlignVCenter);
    layout->addWidget(m_cross, 0, Qt::AlignVCenter);
    m_cross->hide();
    layout->addWidget(m_target, 0, Qt::AlignVCenter);
    m_targetFade->setOpacity(0.4);
    m_targetFade->setEnabled(false);
    m_target->setGraphicsEffect(m_targetFade);
    layout->addWidget(m_time, 0, Qt::AlignVCenter);
    // Every part leaves its clicks to the line.
    for (QWidget* part : std::initializer_list<QWidget*>{m_source, m_arrow, m_cross, m_target})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool RecentLine::targetFaded() const
{
    return m_targetFade->isEnabled();
}

void RecentLine::setContent(const RecentRowContent& content)
{
    m_source->setId(content.sourceTile);
    m_link->setText(content.link);
    m_target->setId(content.targetTile);
    m_arrow->setVisible(!content.notOpened);
    m_cross->setVisible(content.notOpened);
    m_targetFade->setEnabled(content.notOpened);
    m_time->setText(content.time);
    setAccessibleName(
        content.link.host + content.link.path + (content.notOpened ? QStringLiteral(", not opened") : QString()));
}

void RecentLine::paintEvent(QPaintEvent*)
{
    // No chrome: the row draws the open wash behind it.
}

RecentRow::RecentRow(
    Theme& theme, AppModel& model, RecentLink link, bool open, std::function<void()> toggle, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_link(std::move(link))
    , m_open(open)
    , m_toggle(std::move(toggle))
    , m_line(new RecentLine(theme, model))
    , m_openRow(new QWidget)
    , m_caption(new QLabel)
    , m_reopen(new QNPopup(theme, QStringLiteral("Open again in…")))
    , m_makeRule(new QNButton(theme, QStringLiteral("Make a rule"), {QNButtonStyle::Kind::primary}))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_line);
    column->addWidget(m_openRow);

    auto* details = new QVBoxLayout(m_openRow);
    details->setContentsMargins(openLeading, 0, openTrailing, openBottom);
    details->setSpacing(openSpacing);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    details->addWidget(m_caption);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(actionSpacing);
    actions->addWidget(m_reopen, 0, Qt::AlignVCenter);
    actions->addWidget(m_makeRule, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    details->addLayout(actions);

    connect(m_line, &QAbstractButton::clicked, this, [this] {
        if (m_toggle)
            m_toggle();
    });
    // The picker's entries as they are when the menu opens: entries hidden
    // in the meantime are not offered.
    connect(m_reopen->menu(), &QMenu::aboutToShow, this, &RecentRow::fillReopenMenu);
    connect(m_makeRule, &QAbstractButton::clicked, this, &RecentRow::makeRule);
    connect(&m_theme, &Theme::changed, this, &RecentRow::applyTheme);
    applyTheme();
    refresh();
}

void RecentRow::setLink(RecentLink link)
{
    m_link = std::move(link);
    refresh();
}

void RecentRow::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    refresh();
}

void RecentRow::refresh()
{
    m_content = RecentRowContent::of(m_model, m_link, QLocale(), QTimeZone::systemTimeZone());
    m_line->setContent(m_content);
    m_caption->setText(QString::fromStdString(m_content.caption));
    m_openRow->setVisible(m_open);
    update();
}

std::vector<RecentRowContent::ReopenItem> RecentRow::reopenItems() const
{
    return RecentRowContent::reopenItems(PickerController::entries(m_model));
}

void RecentRow::fillReopenMenu()
{
    QMenu* menu = m_reopen->menu();
    menu->clear();
    for (const RecentRowContent::ReopenItem& item : reopenItems()) {
        connect(
            menu->addAction(item.title), &QAction::triggered, this, [this, target = item.target] { reopen(target); });
    }
}

void RecentRow::reopen(const Target& target)
{
    m_model.reopen(m_link, target);
}

void RecentRow::makeRule()
{
    m_model.makeRule(m_link);
}

void RecentRow::applyTheme()
{
    m_caption->setFont(Fonts::system(12));
    setLabelColor(m_caption, m_theme.color(Theme::secondary));
    update();
}

void RecentRow::paintEvent(QPaintEvent*)
{
    if (!m_open)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, m_theme.color(Theme::wash));
}

} // namespace quarn
