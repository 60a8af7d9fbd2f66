#include "ui/settings/PageChrome.h"

#include "app/AppModel.h"
#include "core/Url.h"
#include "ui/ProgramImages.h"
#include "ui/settings/FramelessWindow.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/KeptPicture.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

// Lays out one column as PageColumnMetrics says, however wide the page.
class ColumnLayout : public QLayout {
public:
    ColumnLayout(QWidget* parent, double maxWidth)
        : QLayout(parent)
        , m_maxWidth(maxWidth)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~ColumnLayout() override { delete m_item; }

    void addItem(QLayoutItem* item) override
    {
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem* takeAt(int index) override
    {
        if (index != 0)
            return nullptr;
        return std::exchange(m_item, nullptr);
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

    QSize sizeHint() const override { return grown(m_item ? m_item->sizeHint() : QSize()); }
    QSize minimumSize() const override
    {
        const QSize inner = m_item ? m_item->minimumSize() : QSize();
        return QSize(points(2.0 * PageColumnMetrics::side), grown(inner).height());
    }
    bool hasHeightForWidth() const override { return m_item && m_item->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        const QRectF column = PageColumnMetrics::column(QRectF(0, 0, width, 0), m_maxWidth);
        return m_item->heightForWidth(points(column.width())) + points(PageColumnMetrics::top)
            + points(PageColumnMetrics::bottom);
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (m_item)
            m_item->setGeometry(PageColumnMetrics::column(QRectF(rect), m_maxWidth).toRect());
    }

private:
    QSize grown(QSize inner) const
    {
        return QSize(std::min(inner.width(), points(m_maxWidth)) + points(2.0 * PageColumnMetrics::side),
            inner.height() + points(PageColumnMetrics::top) + points(PageColumnMetrics::bottom));
    }

    double m_maxWidth;
    QLayoutItem* m_item = nullptr;
};

} // namespace

NavRow::NavRow(Theme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_layout(new QHBoxLayout(this))
    , m_onAmount(theme.clock(), 0.0, this)
    , m_hoverAmount(theme.clock(), 0.0, this)
{
    m_layout->setContentsMargins(points(padding), 0, points(padding), 0);
    m_layout->setSpacing(points(spacing));
    setFixedHeight(points(rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Its content is text on the window, not on a button: labels take their
    // window text colour.
    setBackgroundRole(QPalette::Window);
    // Choosing a page leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    connect(&m_onAmount, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_hoverAmount, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void NavRow::addWidget(QWidget* widget, int stretch)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layout->addWidget(widget, stretch, Qt::AlignVCenter);
}

void NavRow::addStretch()
{
    m_layout->addStretch(1);
}

void NavRow::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    m_onAmount.animateTo(on ? 1.0 : 0.0, Animation::easeOut(0.15));
}

QColor NavRow::fill() const
{
    const QColor hovered = blend(m_theme.color(Theme::clear), m_theme.color(Theme::wash), m_hoverAmount.value());
    return blend(hovered, m_theme.color(Theme::selection), m_onAmount.value());
}

QSize NavRow::sizeHint() const
{
    return QSize(m_layout->sizeHint().width(), points(rowHeight));
}

void NavRow::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    m_hoverAmount.animateTo(1.0, Animation::easeOut(0.1));
    QAbstractButton::enterEvent(event);
}

void NavRow::leaveEvent(QEvent* event)
{
    m_hover = false;
    m_hoverAmount.animateTo(0.0, Animation::easeOut(0.1));
    QAbstractButton::leaveEvent(event);
}

void NavRow::paintEvent(QPaintEvent*)
{
    const QColor color = fill();
    if (color.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

PulseDot::PulseDot(Theme& theme, const DynamicColor& color, const DynamicColor& halo, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_color(color)
    , m_halo(halo)
    , m_frames(new FrameLoop(this, theme, [this] {
        // The frame of its rest is its last.
        const double untilRest = std::chrono::duration<double>(m_restsAt - m_theme.clock().monotonicNow()).count();
        return std::min(Breath::untilStep(secondsBreathing()), std::max(0.0, untilRest));
    }))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A breath drawn up to half a breath late still looks like one; it
    // draws with whatever else moves in the window (the Picker page's
    // pulsing link) rather than waking the program on its own.
    m_frames->setSlack(std::chrono::milliseconds(static_cast<int>(Breath::period * 1000 / 2)));
    connect(m_frames, &FrameLoop::frame, this, &PulseDot::frame);
    connect(m_frames, &FrameLoop::used, this, &PulseDot::wake);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PulseDot::setColors(const DynamicColor& color, const DynamicColor& halo)
{
    if (color == m_color && halo == m_halo)
        return;
    m_color = color;
    m_halo = halo;
    update();
    if (isVisible())
        wake();
}

double PulseDot::secondsBreathing() const
{
    return m_started ? std::chrono::duration<double>(m_theme.clock().monotonicNow() - *m_started).count() : 0.0;
}

bool PulseDot::hasRested() const
{
    return !m_started || m_theme.clock().monotonicNow() >= m_restsAt;
}

Breath PulseDot::breath() const
{
    if (hasRested())
        return {};
    return Breath::at(secondsBreathing());
}

void PulseDot::wake()
{
    // From its rest, a breath starts where it rests.
    if (!m_started)
        m_started = m_theme.clock().monotonicNow();
    m_restsAt = *m_started
        + std::chrono::round<Clock::Monotonic::duration>(
            std::chrono::duration<double>(Breath::restsAt(secondsBreathing())));
    m_frames->setOn(true);
}

void PulseDot::frame()
{
    update();
    if (m_started && hasRested()) {
        m_started.reset();
        m_frames->setOn(false);
    }
}

QSize PulseDot::sizeHint() const
{
    const int whole = points(side + 2.0 * room);
    return QSize(whole, whole);
}

void PulseDot::showEvent(QShowEvent* event)
{
    wake();
    QWidget::showEvent(event);
}

void PulseDot::paintEvent(QPaintEvent*)
{
    const Breath now = breath();
    const QPointF centre = QRectF(rect()).center();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor halo = m_theme.color(m_halo);
    halo.setAlphaF(static_cast<float>(halo.alphaF() * now.opacity));
    painter.setBrush(halo);
    const double haloRadius = side / 2.0 * now.scale;
    painter.drawEllipse(centre, haloRadius, haloRadius);
    painter.setBrush(m_theme.color(m_color));
    painter.drawEllipse(centre, dotSide / 2.0, dotSide / 2.0);
}

WordmarkLink::WordmarkLink(Theme& theme, AppModel& model, const QString& image, double height, const std::string& url,
    const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_file(ProgramImages::file(model.platform().mainBundle, image))
    , m_height(height)
    , m_url(url)
    , m_hoverAmount(theme.clock(), 0.0, this)
{
    if (!m_file.isEmpty()) {
        const QSvgRenderer renderer(m_file);
        const QSizeF natural = renderer.isValid() ? QSizeF(renderer.defaultSize()) : QSizeF(QImage(m_file).size());
        if (natural.height() > 0)
            m_aspect = natural.width() / natural.height();
    }
    setToolTip(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_hoverAmount, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (const auto parsed = Url::parse(m_url))
            AppModel::open(*parsed);
    });
}

QColor WordmarkLink::tint() const
{
    return blend(m_theme.color(Theme::tertiary), m_theme.color(Theme::label), m_hoverAmount.value());
}

QSize WordmarkLink::sizeHint() const
{
    return QSize(static_cast<int>(std::ceil(m_height * m_aspect)), points(m_height + 2.0 * verticalPadding));
}

void WordmarkLink::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    m_hoverAmount.animateTo(1.0, Animation::easeOut(0.18));
    QAbstractButton::enterEvent(event);
}

void WordmarkLink::leaveEvent(QEvent* event)
{
    m_hover = false;
    m_hoverAmount.animateTo(0.0, Animation::easeOut(0.18));
    QAbstractButton::leaveEvent(event);
}

QImage WordmarkLink::shape(QSize pixels) const
{
    if (m_shape.size() == pixels)
        return m_shape;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSvgRenderer renderer(m_file);
    if (renderer.isValid())
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    else
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), QImage(m_file));
    painter.end();
    m_shape = image;
    return m_shape;
}

void WordmarkLink::paintEvent(QPaintEvent*)
{
    if (m_file.isEmpty())
        return;
    const QSizeF size(m_height * m_aspect, m_height);
    const QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // As many pixels as the painter really draws, on any screen or grab.
    const double ratio = deviceScale(painter);
    QImage tinted = shape((size * ratio).toSize());
    // Only the image's coverage is kept; its own colours give way to the tint.
    QPainter tint(&tinted);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted.rect(), this->tint());
    tint.end();
    painter.drawImage(target, tinted);
}

PageHeader::PageHeader(Theme& theme, WindowEnvironment* environment, const QString& title,
    const std::optional<QString>& sub, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_environment(environment)
    , m_row(new QHBoxLayout(this))
    , m_trailing(new QHBoxLayout)
{
    setFixedHeight(points(PageHeaderMetrics::height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->setSpacing(points(PageHeaderMetrics::spacing));

    m_sidebarButton = new QNButton(theme, QString(), {QNButtonStyle::Kind::ghost, true});
    m_sidebarButton->setSymbol("sidebar.left", 13, QFont::Normal);
    m_sidebarButton->setFixedSize(
        points(PageHeaderMetrics::sidebarButtonSide), points(PageHeaderMetrics::sidebarButtonSide));
    m_sidebarButton->setToolTip(QStringLiteral("Show sidebar"));
    m_sidebarButton->setAccessibleName(QStringLiteral("Show sidebar"));
    connect(m_sidebarButton, &QAbstractButton::clicked, this, [this] {
        if (m_environment)
            m_environment->chrome().toggleSidebar();
    });
    m_row->addWidget(m_sidebarButton);

    m_title = new QLabel(title);
    m_title->setTextFormat(Qt::PlainText);
    m_row->addWidget(m_title);
    if (sub) {
        m_sub = new QNElidedText(*sub);
        m_row->addWidget(m_sub, 0, Qt::AlignVCenter);
    }
    m_row->addStretch(1);
    m_trailing->setSpacing(points(PageHeaderMetrics::trailingSpacing));
    m_row->addLayout(m_trailing);

    new WindowDrag(this);
    if (m_environment)
        connect(m_environment, &WindowEnvironment::layoutChanged, this, &PageHeader::applyLayout);
    connect(&m_theme, &Theme::changed, this, &PageHeader::applyTheme);
    applyLayout();
    applyTheme();
}

void PageHeader::addTrailing(QWidget* widget)
{
    m_trailing->addWidget(widget, 0, Qt::AlignVCenter);
}

QString PageHeader::title() const
{
    return m_title->text();
}

std::optional<QString> PageHeader::sub() const
{
    if (!m_sub)
        return std::nullopt;
    return m_sub->text();
}

WindowLayout PageHeader::windowLayout() const
{
    return WindowEnvironment::layoutOf(m_environment);
}

void PageHeader::applyLayout()
{
    const WindowLayout current = windowLayout();
    m_sidebarButton->setVisible(PageHeaderMetrics::showsSidebarButton(current));
    m_row->setContentsMargins(points(PageHeaderMetrics::leading(current)), 0, points(PageHeaderMetrics::trailing), 0);
}

void PageHeader::applyTheme()
{
    QFont titleFont = Fonts::system(15, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
    m_title->setFont(titleFont);
    setLabelColor(m_title, m_theme.color(Theme::ink));
    if (m_sub) {
        m_sub->setFont(Fonts::system(12));
        setLabelColor(m_sub, m_theme.color(Theme::secondary));
    }
    update();
}

void PageHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Half a point: a faint full pixel on a screen of one pixel per point.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), m_theme.color(Theme::hairline));
}

PageColumn::PageColumn(double width, QWidget* parent)
    : QScrollArea(parent)
{
    // Not a stop of Tab's: Tab goes to the controls inside, and scrolls to them.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    auto* body = new QWidget;
    auto* centring = new ColumnLayout(body, width);
    m_column = new QWidget;
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(points(spacing));
    m_layout->addStretch(1);
    centring->addWidget(m_column);
    setWidget(body);
    // Taking the widget made it paint a background of its own.
    body->setAutoFillBackground(false);
}

void PageColumn::addWidget(QWidget* widget)
{
    // Before the stretch that keeps the content at the top.
    m_layout->insertWidget(m_layout->count() - 1, widget);
}

} // namespace quarn
