#include "ui/onboarding/StarterViews.h"

#include "app/AppModel.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/QNCheck.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace quarn {

namespace {

constexpr int rowHeight = 40;
constexpr int headerHeight = static_cast<int>(StarterPage::headerHeight);
constexpr double rowLeading = 14.0;
constexpr double rowTrailing = 22.0;
constexpr double rowSpacing = 10.0;
constexpr double rowTile = 20.0;
constexpr double targetColumn = 118.0;
constexpr double whyColumn = 112.0;
constexpr double arrowSize = 9.0;

// Paints over the part of `widget` that lies in its card, when it lies in one.
void clipToCard(QPainter& painter, const QWidget* widget)
{
    if (const auto outline = QNGroup::clipFor(widget))
        painter.setClipPath(*outline);
}

// The "More" capsule, with room around it for its shadow.
class MoreHint : public QAbstractButton {
public:
    static constexpr int shadowRoom = 6;
    static constexpr double capsuleHeight = 22.0;

    explicit MoreHint(Theme& theme, QWidget* parent)
        : QAbstractButton(parent)
        , m_theme(theme)
    {
        setText(StarterPage::moreHint);
        setAccessibleName(StarterPage::moreHintLabel);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Fonts::system(11.5, QFont::DemiBold));
        const double width = 10 + QFontMetricsF(font()).horizontalAdvance(text()) + 5 + Symbols::side(9) + 10;
        setFixedSize(
            static_cast<int>(std::ceil(width)) + 2 * shadowRoom, static_cast<int>(capsuleHeight) + 2 * shadowRoom);
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        const QRectF capsule = QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
        const double radius = capsule.height() / 2;
        paintShadow(painter, capsule, radius, 0.10, 4, 2);
        paintCard(painter, capsule, radius, m_theme.color(Theme::card), m_theme.color(Theme::hairline));

        const QColor ink = m_theme.color(Theme::label);
        painter.setPen(ink);
        painter.setFont(font());
        const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
        const QRectF textRect(capsule.left() + 10, capsule.top(), textWidth, capsule.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        const double side = Symbols::side(9);
        const QRectF chevron(textRect.right() + 5, capsule.center().y() - side / 2, side, side);
        Symbols::paint(painter, "chevron.down", chevron, ink, QFont::Bold);
    }

private:
    Theme& m_theme;
    double m_opacity = 1.0;
};

// The bottom of the list fading toward the page while more lies below.
class BottomFade : public QWidget {
public:
    static constexpr int height = 24;

    BottomFade(Theme& theme, QWidget* parent)
        : QWidget(parent)
        , m_theme(theme)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setAmount(double amount)
    {
        m_amount = amount;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_amount <= 0.0)
            return;
        // Seen through a mask going down to 35%: the page shows 65% through.
        QPainter painter(this);
        clipToCard(painter, this);
        QColor page = m_theme.color(Theme::page);
        QColor clear = page;
        clear.setAlphaF(0.0f);
        page.setAlphaF(static_cast<float>(0.65 * m_amount));
        QLinearGradient fade(0, 0, 0, QWidget::height());
        fade.setColorAt(0.0, clear);
        fade.setColorAt(1.0, page);
        painter.fillRect(rect(), fade);
    }

private:
    Theme& m_theme;
    double m_amount = 1.0;
};

} // namespace

AppFan::AppFan(Theme& theme, AppModel& model, std::vector<std::string> apps, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_tiles(StarterPage::fan(apps))
    , m_painter(theme, model, StarterPage::fanTileSize)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(132);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    connect(&model, &AppModel::changed, this, qOverload<>(&QWidget::update));
}

QRectF AppFan::tileRect(std::size_t index) const
{
    const double size = StarterPage::fanTileSize;
    const double step = size + StarterPage::fanSpacing;
    const double total = size + step * static_cast<double>(m_tiles.size() - 1);
    const double left = (width() - total) / 2;
    return QRectF(left + step * static_cast<double>(index), (height() - size) / 2, size, size);
}

void AppFan::paintEvent(QPaintEvent*)
{
    if (m_tiles.empty())
        return;
    std::vector<std::size_t> order(m_tiles.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(
        order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return m_tiles[a].z < m_tiles[b].z; });

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double size = StarterPage::fanTileSize;
    for (const std::size_t index : order) {
        const StarterPage::FanTile& tile = m_tiles[index];
        const QRectF place = tileRect(index).translated(0, tile.offsetY);
        painter.save();
        painter.translate(place.center());
        painter.rotate(tile.rotation);
        painter.translate(-size / 2, -size / 2);
        paintShadow(painter, QRectF(0, 0, size, size), AppTile::cornerRadius(size), 0.18, 6, 3);
        m_painter.paint(painter, tile.app);
        painter.restore();
    }
}

SuggestionRow::SuggestionRow(Theme& theme, AppModel& model, const StarterPage::Row& row, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_row(row)
    , m_check(new QNCheck(theme, QString(), this))
    , m_source(new AppTile(theme, model, row.source, rowTile, this))
    , m_target(new AppTile(theme, model, row.target, rowTile, this))
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(rowHeight);
    for (QWidget* child : std::initializer_list<QWidget*>{m_check, m_source, m_target})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_check->setFocusPolicy(Qt::NoFocus);
    new QNHoverRow(theme, this, 0.0);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    setRow(row);
}

void SuggestionRow::setRow(const StarterPage::Row& row)
{
    m_row = row;
    setChecked(row.checked);
    m_check->setChecked(row.checked);
    m_source->setId(row.source);
    m_target->setId(row.target);
    setAccessibleName(row.sourceLabel + QStringLiteral(" ") + row.summary + QStringLiteral(" → ") + row.targetLabel);
    update();
}

void SuggestionRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    layOut();
}

void SuggestionRow::layOut()
{
    const double middle = height() / 2.0;
    const double checkSide = QNCheckStyle::boxSide;
    m_check->setGeometry(QRectF(rowLeading, middle - checkSide / 2, checkSide, checkSide).toRect());
    m_source->move(QPointF(rowLeading + checkSide + rowSpacing, middle - rowTile / 2).toPoint());
    const double whyLeft = width() - rowTrailing - whyColumn;
    const double targetLabelLeft = whyLeft - rowSpacing - targetColumn;
    m_target->move(QPointF(targetLabelLeft - rowSpacing - rowTile, middle - rowTile / 2).toPoint());
}

void SuggestionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, width(), 0.5), m_theme.color(Theme::divider));

    const double whyLeft = width() - rowTrailing - whyColumn;
    const double targetLabelLeft = whyLeft - rowSpacing - targetColumn;
    const double targetTileLeft = targetLabelLeft - rowSpacing - rowTile;
    const double arrowSide = Symbols::side(arrowSize);
    const double arrowLeft = targetTileLeft - rowSpacing - arrowSide;
    const double textLeft = rowLeading + QNCheckStyle::boxSide + rowSpacing + rowTile + rowSpacing;
    const double textRight = arrowLeft - rowSpacing;
    const QRectF line(0, 0, width(), height());

    // The source label, then the match in secondary text, cut to one line.
    const QFont bold = Fonts::system(13, QFont::DemiBold);
    const QFont plain = Fonts::system(13);
    const QFontMetricsF boldMetrics(bold);
    const double available = std::max(0.0, textRight - textLeft);
    const QString source = boldMetrics.elidedText(m_row.sourceLabel, Qt::ElideRight, available);
    painter.setFont(bold);
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(QRectF(textLeft, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter, source);
    const double sourceWidth = boldMetrics.horizontalAdvance(source + QStringLiteral(" "));
    if (source == m_row.sourceLabel && sourceWidth < available) {
        const QFontMetricsF plainMetrics(plain);
        const QString summary = plainMetrics.elidedText(m_row.summary, Qt::ElideRight, available - sourceWidth);
        painter.setFont(plain);
        painter.setPen(m_theme.color(Theme::secondary));
        painter.drawText(QRectF(textLeft + sourceWidth, 0, available - sourceWidth, height()),
            Qt::AlignLeft | Qt::AlignVCenter, summary);
    }

    Symbols::paint(painter, "arrow.right", QRectF(arrowLeft, line.center().y() - arrowSide / 2, arrowSide, arrowSide),
        m_theme.color(Theme::faint), QFont::Bold);

    painter.setFont(plain);
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(QRectF(targetLabelLeft, 0, targetColumn, height()), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(plain).elidedText(m_row.targetLabel, Qt::ElideRight, targetColumn));

    const QFont small = Fonts::system(11.5);
    painter.setFont(small);
    painter.setPen(m_theme.color(m_row.checked ? Theme::secondary : Theme::tertiary));
    painter.drawText(QRectF(whyLeft, 0, whyColumn, height()), Qt::AlignRight | Qt::AlignVCenter,
        QFontMetricsF(small).elidedText(m_row.why, Qt::ElideRight, whyColumn));
}

SectionHeader::SectionHeader(Theme& theme, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_title(title)
{
    setFixedHeight(headerHeight);
    setAccessibleName(title);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    clipToCard(painter, this);
    painter.fillRect(rect(), m_theme.color(Theme::cardHeader));
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), m_theme.color(Theme::divider));
    const QFont font = Fonts::system(11, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(m_theme.color(Theme::secondary));
    const QRectF text(14, 10, width() - 28, height() - 14);
    painter.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, text.width()));
}

StarterList::StarterList(Theme& theme, AppModel& model, std::function<void(const std::string&)> toggle,
    std::function<void(bool)> atEndChanged, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_toggle(std::move(toggle))
    , m_atEndChanged(std::move(atEndChanged))
    , m_card(new QNGroup(theme, 0.0, this))
    , m_scroll(new QScrollArea(m_card))
    , m_bar(new QScrollBar(Qt::Vertical, m_card))
    , m_content(new QWidget)
    , m_endAmount(theme.clock(), 0.0, this)
    , m_scrolling(theme.clock(), 0.0, this)
{
    // Not a stop of Tab's: Tab goes to the controls inside, and scrolls to them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card's own thin bar stands over the rows instead of beside them.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->installEventFilter(this);

    QScrollBar* inner = m_scroll->verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        m_bar->setRange(minimum, maximum);
        m_bar->setPageStep(m_scroll->verticalScrollBar()->pageStep());
        m_bar->setVisible(maximum > minimum);
        checkEnd();
    });
    connect(inner, &QScrollBar::valueChanged, this, [this](int value) {
        m_bar->setValue(value);
        pinHeaders();
        checkEnd();
    });
    connect(m_bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    m_bar->setVisible(false);
    m_bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(m_theme.color(Theme::track).name(QColor::HexRgb)));

    auto* fade = new BottomFade(theme, m_card);
    m_fade = fade;
    auto* more = new MoreHint(theme, this);
    m_more = more;
    connect(m_more, &QAbstractButton::clicked, this, &StarterList::scrollToEnd);
    connect(&m_endAmount, &Animated::changed, this, [this, fade, more] {
        const double end = std::clamp(m_endAmount.value(), 0.0, 1.0);
        fade->setAmount(1.0 - end);
        more->setOpacity(1.0 - end);
        more->setVisible(end < 1.0);
    });
    connect(&m_scrolling, &Animated::changed, this, [this] {
        if (m_scrolling.isAnimating() || m_scrolling.value() == m_scrolling.target())
            m_scroll->verticalScrollBar()->setValue(static_cast<int>(std::lround(m_scrolling.value())));
    });
    m_bar->raise();
    m_fade->raise();
}

StarterList::~StarterList() = default;

void StarterList::show(const std::vector<StarterPage::Section>& sections, double height)
{
    setFixedHeight(static_cast<int>(std::lround(height)));
    const auto sameShape = [&] {
        if (!m_built || sections.size() != m_sections.size())
            return false;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (sections[i].group != m_sections[i].group || sections[i].rows.size() != m_sections[i].rows.size())
                return false;
        }
        return true;
    };
    const bool rebuildAll = !sameShape();
    m_sections = sections;
    if (rebuildAll) {
        rebuild();
        return;
    }
    std::size_t index = 0;
    for (const auto& section : m_sections) {
        for (const auto& row : section.rows)
            m_rows[index++]->setRow(row);
    }
}

void StarterList::rebuild()
{
    m_built = true;
    for (QWidget* widget : m_rows)
        delete widget;
    for (QWidget* widget : m_headers)
        delete widget;
    m_rows.clear();
    m_headers.clear();
    for (QWidget* child : m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;

    if (m_sections.empty()) {
        auto* empty = new QNRow(m_theme, true, 44.0, 14.0, m_content);
        empty->addWidget(new ThemedText(m_theme, StarterPage::noSuggestions, Fonts::system(13), Theme::secondary,
                             Qt::AlignLeft | Qt::AlignVCenter),
            1);
        empty->setObjectName(QStringLiteral("noSuggestions"));
    }
    for (const auto& section : m_sections) {
        m_headers.push_back(new SectionHeader(m_theme, section.title, m_content));
        for (const auto& row : section.rows) {
            auto* widget = new SuggestionRow(m_theme, m_model, row, m_content);
            connect(widget, &QAbstractButton::clicked, this, [this, widget] {
                if (m_toggle)
                    m_toggle(widget->row().id);
            });
            m_rows.push_back(widget);
        }
    }
    for (QWidget* child : m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->show();
    layOutContent();
}

void StarterList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_card->setGeometry(rect());
    m_scroll->setGeometry(rect());
    m_bar->setGeometry(width() - 2 - 8, 6, 8, std::max(0, height() - 12));
    m_fade->setGeometry(0, height() - BottomFade::height, width(), BottomFade::height);
    // The capsule's bottom 8 above the list's.
    m_more->move((width() - m_more->width()) / 2, height() - 8 + MoreHint::shadowRoom - m_more->height());
    m_more->raise();
    layOutContent();
}

void StarterList::layOutContent()
{
    const int width = m_scroll->viewport()->width();
    int y = 0;
    m_sectionTops.clear();
    if (auto* empty = m_content->findChild<QWidget*>(QStringLiteral("noSuggestions"))) {
        empty->setGeometry(0, 0, width, 44);
        y = 44;
    }
    std::size_t rowIndex = 0;
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        m_sectionTops.push_back(y);
        y += headerHeight;
        for (std::size_t r = 0; r < m_sections[s].rows.size(); ++r, ++rowIndex) {
            m_rows[rowIndex]->setGeometry(0, y, width, rowHeight);
            y += rowHeight;
        }
    }
    // The end marker, one point under the last row.
    m_content->setFixedSize(width, y + 1);
    for (SectionHeader* header : m_headers)
        header->raise();
    pinHeaders();
    checkEnd();
}

void StarterList::pinHeaders()
{
    const auto tops = StarterPage::headerTops(m_sectionTops, m_scroll->verticalScrollBar()->value());
    for (std::size_t i = 0; i < m_headers.size() && i < tops.size(); ++i)
        m_headers[i]->setGeometry(0, static_cast<int>(std::lround(tops[i])), m_content->width(), headerHeight);
}

void StarterList::checkEnd()
{
    const bool atEnd = StarterPage::atEnd(
        m_content->height(), m_scroll->verticalScrollBar()->value(), m_scroll->viewport()->height());
    if (m_atEnd == atEnd)
        return;
    m_atEnd = atEnd;
    if (m_atEndChanged)
        m_atEndChanged(atEnd);
}

void StarterList::setAtEnd(bool atEnd)
{
    if (!isVisible())
        m_endAmount.jumpTo(atEnd ? 1.0 : 0.0);
    else
        m_endAmount.animateTo(atEnd ? 1.0 : 0.0, Animation::easeOut(0.2));
}

void StarterList::scrollToEnd()
{
    QScrollBar* bar = m_scroll->verticalScrollBar();
    m_scrolling.jumpTo(bar->value());
    m_scrolling.animateTo(bar->maximum(), Animation::easeInOut(0.4));
}

bool StarterList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layOutContent();
    return QWidget::eventFilter(watched, event);
}

} // namespace quarn
