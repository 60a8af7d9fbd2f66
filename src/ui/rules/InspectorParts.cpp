#include "ui/rules/InspectorParts.h"

#include "ui/rules/InspectorMotion.h"
#include "ui/rules/InspectorState.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

// The overlay's close button: a cross on a 28-point square, all of which
// takes the click.
class CloseButton : public QAbstractButton {
public:
    CloseButton(Theme& theme, QWidget* parent)
        : QAbstractButton(parent)
        , m_theme(theme)
    {
        setFixedSize(points(IconAction::side), points(IconAction::side));
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("Close details"));
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = Symbols::side(11);
        const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        Symbols::paint(painter, "xmark", box, m_theme.color(Theme::label), QFont::DemiBold);
    }

private:
    Theme& m_theme;
};

} // namespace

InspectorBar::InspectorBar(Theme& theme, QString title, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_title(std::move(title))
    , m_content(new QHBoxLayout)
{
    setFixedHeight(points(barHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 10, 0);
    row->setSpacing(8);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(8);
    row->addLayout(m_content, 1);
    if (close) {
        m_close = new CloseButton(theme, this);
        connect(m_close, &QAbstractButton::clicked, this, std::move(close));
        row->addWidget(m_close, 0, Qt::AlignVCenter);
    }
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void InspectorBar::addWidget(QWidget* widget, int stretch)
{
    m_content->addWidget(widget, stretch, Qt::AlignVCenter);
}

void InspectorBar::addStretch()
{
    m_content->addStretch(1);
}

void InspectorBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), m_theme.color(Theme::hairline));
}

IconAction::IconAction(Theme& theme, std::string symbol, const QString& help, bool danger, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_symbol(std::move(symbol))
    , m_danger(danger)
    , m_hoverAmount(theme.clock(), 0.0, this)
    , m_enabledAmount(theme.clock(), 1.0, this)
{
    setFixedSize(points(side), points(side));
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::TabFocus);
    connect(&m_hoverAmount, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_enabledAmount, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void IconAction::setAvailable(bool enabled, const std::optional<Animation>& animation)
{
    const double target = enabled ? 1.0 : 0.0;
    if (animation)
        m_enabledAmount.animateTo(target, *animation);
    else
        m_enabledAmount.jumpTo(target);
    setEnabled(enabled);
}

double IconAction::opacity() const
{
    const double off = IconActionLook::of(false, false, m_danger).opacity;
    const double on = IconActionLook::of(false, true, m_danger).opacity;
    return off + (on - off) * m_enabledAmount.value();
}

QSize IconAction::sizeHint() const
{
    return QSize(points(side), points(side));
}

QColor IconAction::symbolColor() const
{
    // From the resting colour toward the hovered one as far as the hover
    // has come.
    const QColor rest = m_theme.color(IconActionLook::of(false, isEnabled(), m_danger).symbol);
    const QColor hovered = m_theme.color(IconActionLook::of(true, isEnabled(), m_danger).symbol);
    return blend(rest, hovered, std::clamp(m_hoverAmount.value(), 0.0, 1.0));
}

void IconAction::setHover(bool hover)
{
    hover = hover && isEnabled();
    if (hover == m_hover)
        return;
    m_hover = hover;
    m_hoverAmount.animateTo(hover ? 1.0 : 0.0, InspectorMotion::hoverChange());
    update();
}

void IconAction::enterEvent(QEnterEvent* event)
{
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void IconAction::leaveEvent(QEvent* event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void IconAction::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Enabled some other way than setAvailable: its look follows at once.
        if (const double target = isEnabled() ? 1.0 : 0.0; m_enabledAmount.target() != target)
            m_enabledAmount.jumpTo(target);
        if (!isEnabled())
            setHover(false);
        else if (underMouse())
            setHover(true);
        update();
    }
    QAbstractButton::changeEvent(event);
}

void IconAction::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(opacity(), 0.0, 1.0));
    const double wash = std::clamp(m_hoverAmount.value(), 0.0, 1.0);
    if (wash > 0.0 && isEnabled()) {
        QColor fill = m_theme.color(Theme::wash);
        fill.setAlphaF(float(fill.alphaF() * wash));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
    const double symbolSide = Symbols::side(symbolSize);
    const QRectF box((width() - symbolSide) / 2.0, (height() - symbolSide) / 2.0, symbolSide, symbolSide);
    Symbols::paint(painter, m_symbol, box, symbolColor(), QFont::Medium);
}

HeroConnector::HeroConnector(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

double HeroConnector::chevronSide() const
{
    return Symbols::side(chevronSize);
}

QSize HeroConnector::sizeHint() const
{
    return QSize(points(Hero::connectorWidth), static_cast<int>(std::ceil(std::max(dot, chevronSide()))));
}

std::vector<double> HeroConnector::dotCentres() const
{
    // The dots run from the leading edge to where the chevron begins.
    const double line = Hero::connectorWidth - chevronSide();
    std::vector<double> centres;
    for (double centre = dot / 2.0; centre + dot / 2.0 <= line + 1e-9; centre += pitch)
        centres.push_back(centre);
    return centres;
}

void HeroConnector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::faint));
    const double middle = height() / 2.0;
    for (double centre : dotCentres())
        painter.drawEllipse(QPointF(centre, middle), dot / 2.0, dot / 2.0);
    const double side = chevronSide();
    Symbols::paint(painter, "chevron.right", QRectF(Hero::connectorWidth - side, middle - side / 2.0, side, side),
        m_theme.color(Theme::tertiary), QFont::Bold);
}

Hero::Hero(Theme& theme, AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_from(new AppTile(theme, model, std::string(), tileSize))
    , m_to(new AppTile(theme, model, std::string(), tileSize))
    , m_name(new QLabel)
    , m_caption(new QLabel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(10);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addStretch(1);
    tiles->addWidget(m_from, 0, Qt::AlignVCenter);
    tiles->addWidget(new HeroConnector(theme), 0, Qt::AlignVCenter);
    tiles->addWidget(m_to, 0, Qt::AlignVCenter);
    tiles->addStretch(1);
    column->addLayout(tiles);

    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    for (QLabel* label : {m_name, m_caption}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        names->addWidget(label);
    }
    column->addLayout(names);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    applyTheme();
    connect(&m_theme, &Theme::changed, this, &Hero::applyTheme);
}

void Hero::setValues(const std::string& from, const std::string& to, const QString& name, const QString& caption)
{
    m_from->setId(from);
    m_to->setId(to);
    m_name->setText(name);
    m_caption->setText(caption);
}

QString Hero::name() const
{
    return m_name->text();
}

QString Hero::caption() const
{
    return m_caption->text();
}

void Hero::applyTheme()
{
    QFont name = Fonts::system(15, QFont::DemiBold);
    name.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
    m_name->setFont(name);
    setLabelColor(m_name, m_theme.color(Theme::ink));
    m_caption->setFont(Fonts::system(12));
    setLabelColor(m_caption, m_theme.color(Theme::secondary));
}

InspectorBody::InspectorBody(Theme& theme, QWidget* parent)
    : QScrollArea(parent)
    , m_theme(theme)
{
    setFrameShape(QFrame::NoFrame);
    // A click on a control of the column, most of which take no focus from
    // a click, or on the column between them, leaves the focus where it is:
    // what is being typed in a field stays there.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    auto* column = new QWidget;
    // The column is as wide as the inspector, whatever it holds: its texts
    // elide or wrap, and nothing is ever out of reach to the right.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_layout = new QVBoxLayout(column);
    m_layout->setContentsMargins(18, 16, 18, 22);
    m_layout->setSpacing(points(spacing));
    m_layout->addStretch(1);
    setWidget(column);
    // Taking the widget made it paint a background of its own.
    column->setAutoFillBackground(false);
    styleScrollBar(m_theme, this);
}

void InspectorBody::addWidget(QWidget* widget)
{
    // Before the stretch that keeps the content at the top.
    m_layout->insertWidget(m_layout->count() - 1, widget);
}

} // namespace quarn
