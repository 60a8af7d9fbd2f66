#include "ui/theme/AccentPicker.h"

#include "platform/UserDefaults.h"
#include "ui/theme/Accent.h"
#include "ui/theme/ControlStyles.h"
#include "ui/theme/KeyboardFocus.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quarn {

namespace {

constexpr const char* accentKey = "accent";

QString nameOf(const AccentSwatch& swatch)
{
    return QString::fromUtf8(swatch.name.data(), static_cast<qsizetype>(swatch.name.size()));
}

class Swatch : public QAbstractButton, public FocusShaped {
public:
    Swatch(Theme& theme, const AccentSwatch& row, QWidget* parent)
        : QAbstractButton(parent)
        , m_theme(theme)
        , m_row(row)
        , m_hover(new SwatchHover(theme, this, AccentPicker::growthRoom))
        , m_selected(theme.clock(), 0.0)
    {
        const int side = static_cast<int>(AccentPicker::swatchSide) + 2 * AccentPicker::growthRoom;
        setFixedSize(side, side);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(nameOf(row));
        connect(m_hover, &SwatchHover::changed, this, qOverload<>(&QWidget::update));
        connect(&m_selected, &Animated::changed, this, qOverload<>(&QWidget::update));
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    SwatchHover* hover() const { return m_hover; }

    FocusShape focusShape() const override
    {
        QRectF circle(0, 0, AccentPicker::swatchSide, AccentPicker::swatchSide);
        circle.moveCenter(QRectF(rect()).center());
        return {circle, AccentPicker::swatchSide / 2.0};
    }

    void setSelected(bool selected, bool animated)
    {
        setAccessibleName(selected ? nameOf(m_row) + QStringLiteral(", selected") : nameOf(m_row));
        if (animated)
            m_selected.animateTo(selected ? 1.0 : 0.0, Animation::easeOut(0.2));
        else
            m_selected.jumpTo(selected ? 1.0 : 0.0);
    }

protected:
    bool hitButton(const QPoint& position) const override
    {
        const QPointF offset = QPointF(position) - QRectF(rect()).center();
        return std::hypot(offset.x(), offset.y()) <= AccentPicker::swatchSide / 2.0;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(m_hover->scale(), m_hover->scale());

        const QColor colour = m_theme.color(dynamicColor(m_row.light, m_row.dark));
        const double disc = AccentPicker::discSide / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(0, 0), disc, disc);

        const double selected = std::clamp(m_selected.value(), 0.0, 1.0);
        if (selected <= 0.0)
            return;
        QColor ring = colour;
        ring.setAlphaF(static_cast<float>(selected));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, AccentPicker::ringWidth));
        // Stroked inside the 24-point circle, leaving a gap around the disc.
        const double outer = AccentPicker::swatchSide / 2.0 - AccentPicker::ringWidth / 2.0;
        painter.drawEllipse(QPointF(0, 0), outer, outer);

        painter.setOpacity(selected);
        const double side = Symbols::side(AccentPicker::checkmarkSize);
        Symbols::paint(painter, "checkmark", QRectF(-side / 2.0, -side / 2.0, side, side), m_theme.color(Theme::white),
            QNCheckStyle::checkmarkWeight);
    }

private:
    Theme& m_theme;
    const AccentSwatch& m_row;
    SwatchHover* m_hover;
    Animated m_selected;
};

} // namespace

SwatchHover::SwatchHover(Theme& theme, QWidget* target, int margin)
    : QObject(target)
    , m_target(target)
    , m_margin(margin)
    , m_scale(theme.clock(), 1.0)
{
    target->setMouseTracking(true);
    target->installEventFilter(this);
    connect(&m_scale, &Animated::changed, this, &SwatchHover::changed);
}

bool SwatchHover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        const QRect area = m_target->rect().adjusted(m_margin, m_margin, -m_margin, -m_margin);
        switch (event->type()) {
        case QEvent::Enter:
            setHover(area.contains(static_cast<QEnterEvent*>(event)->position().toPoint()));
            break;
        case QEvent::MouseMove:
            setHover(area.contains(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
            setHover(false);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SwatchHover::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    m_scale.animateTo(hover ? hoverScale : 1.0, Animation::spring(0.25, 0.7));
}

std::optional<std::size_t> AccentPicker::selectedIndex(const std::optional<std::string>& raw)
{
    const Accent accent(raw.value_or("Blue"));
    if (accent.kind != Accent::Kind::named)
        return std::nullopt;
    for (std::size_t index = 0; index < accentSwatches.size(); ++index) {
        if (accentSwatches[index].name == accent.name)
            return index;
    }
    return std::nullopt;
}

AccentPicker::AccentPicker(Theme& theme, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each swatch widget holds its room for growth, so the widgets stand 4
    // apart for their 24-point squares to stand 8 apart.
    const int step = static_cast<int>(swatchSide + spacing);
    for (std::size_t index = 0; index < accentSwatches.size(); ++index) {
        const AccentSwatch& row = accentSwatches[index];
        auto* swatch = new Swatch(theme, row, this);
        swatch->move(static_cast<int>(index) * step, 0);
        connect(swatch, &QAbstractButton::clicked, this, [this, name = std::string(row.name)] {
            // The ring and tick move over to the chosen swatch.
            m_choosing = true;
            m_defaults.set(accentKey, name);
            m_choosing = false;
        });
        m_swatches.push_back(swatch);
    }
    m_defaults.observe(accentKey, this, [this] { refresh(m_choosing); });
    refresh(false);
}

std::optional<std::size_t> AccentPicker::selected() const
{
    return selectedIndex(m_defaults.text(accentKey));
}

SwatchHover* AccentPicker::swatchHover(std::size_t index) const
{
    return static_cast<Swatch*>(m_swatches.at(index))->hover();
}

QSize AccentPicker::sizeHint() const
{
    const double count = static_cast<double>(accentSwatches.size());
    const double width = count * swatchSide + (count - 1.0) * spacing + 2.0 * growthRoom;
    return QSize(static_cast<int>(width), static_cast<int>(swatchSide) + 2 * growthRoom);
}

void AccentPicker::refresh(bool animated)
{
    const std::optional<std::size_t> chosen = selected();
    for (std::size_t index = 0; index < m_swatches.size(); ++index)
        static_cast<Swatch*>(m_swatches[index])->setSelected(chosen == index, animated);
}

} // namespace quarn
