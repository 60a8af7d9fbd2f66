#include "ui/onboarding/OnboardingParts.h"

#include "app/AppModel.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/theme/AppIcons.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace quarn {

namespace {

Animation dotSpring()
{
    return Animation::spring(0.35, 0.8);
}

} // namespace

QFont OnboardingFonts::title()
{
    QFont font = Fonts::system(24, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.48);
    return font;
}

ThemedText::ThemedText(Theme& theme, const QString& text, const QFont& font, const DynamicColor& color,
    Qt::Alignment alignment, bool wrap, QWidget* parent)
    : QLabel(text, parent)
    , m_theme(theme)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(wrap);
    setAlignment(alignment);
    setFont(font);
    applyTheme();
    connect(&m_theme, &Theme::changed, this, &ThemedText::applyTheme);
}

void ThemedText::setColor(const DynamicColor& color)
{
    m_color = color;
    applyTheme();
}

void ThemedText::applyTheme()
{
    setLabelColor(this, m_theme.color(m_color));
}

OnboardingIcon::OnboardingIcon(const QString& file, double drawn, double box, bool shadow, QWidget* parent)
    : QWidget(parent)
    , m_image(file.isEmpty() ? QImage() : AppIcons::image(file, static_cast<int>(std::ceil(drawn * 3))))
    , m_drawn(drawn)
    , m_box(box)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget is the drawn size; the layout gives it the box's.
    const int side = static_cast<int>(std::ceil(drawn));
    setFixedSize(side, side);
    if (shadow) {
        auto* effect = new QGraphicsDropShadowEffect(this);
        effect->setColor(QColor(0, 0, 0, static_cast<int>(std::lround(0.22 * 255))));
        effect->setBlurRadius(2 * 9);
        effect->setOffset(0, 6);
        setGraphicsEffect(effect);
    }
}

QSize OnboardingIcon::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_drawn));
    return QSize(side, side);
}

void OnboardingIcon::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, m_drawn, m_drawn), m_image);
}

StepDots::StepDots(Theme& theme, OnboardingState& state, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_state(state)
{
    for (int i = 0; i < 4; ++i) {
        m_current[static_cast<std::size_t>(i)]
            = std::make_unique<Animated>(theme.clock(), i == state.step() ? 1.0 : 0.0, this);
        connect(m_current[static_cast<std::size_t>(i)].get(), &Animated::changed, this, qOverload<>(&QWidget::update));
    }
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_state, &OnboardingState::stepChanged, this, &StepDots::follow);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void StepDots::follow()
{
    for (int i = 0; i < 4; ++i)
        m_current[static_cast<std::size_t>(i)]->animateTo(i == m_state.step() ? 1.0 : 0.0, dotSpring());
}

QSize StepDots::sizeHint() const
{
    const double width = currentWidth + 3 * otherWidth + 3 * spacing;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(dotHeight));
}

std::array<QRectF, 4> StepDots::dotRects() const
{
    std::array<double, 4> widths{};
    double total = 3 * spacing;
    for (std::size_t i = 0; i < 4; ++i) {
        widths[i] = std::max(otherWidth * 0.5, otherWidth + (currentWidth - otherWidth) * m_current[i]->value());
        total += widths[i];
    }
    // Right-aligned, as the strip pushes them to its trailing end.
    double x = width() - total;
    std::array<QRectF, 4> rects;
    for (std::size_t i = 0; i < 4; ++i) {
        rects[i] = QRectF(x, 0, widths[i], dotHeight);
        x += widths[i] + spacing;
    }
    return rects;
}

void StepDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor faint = m_theme.color(Theme::faint);
    faint.setAlphaF(faint.alphaF() * 0.5f);
    const QColor accent = m_theme.color(m_theme.accentColors().base);
    const auto rects = dotRects();
    for (std::size_t i = 0; i < 4; ++i) {
        painter.setBrush(blend(faint, accent, std::clamp(m_current[i]->value(), 0.0, 1.0)));
        painter.drawRoundedRect(rects[i], dotHeight / 2, dotHeight / 2);
    }
}

DottedConnector::DottedConnector(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setFixedSize(40, 2);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void DottedConnector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dashes of almost nothing with round caps: dots 3 apart.
    QPen pen(m_theme.color(Theme::faint), 1.5, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({0.1 / 1.5, 3.0 / 1.5});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.drawLine(QPointF(0, 1), QPointF(40, 1));
}

namespace {

class FeatureTile : public QWidget {
public:
    FeatureTile(Theme& theme, const char* symbol, const QString& key, QWidget* parent)
        : QWidget(parent)
        , m_theme(theme)
        , m_symbol(symbol)
        , m_key(key)
    {
        setFixedSize(32, 32);
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.color(Theme::well));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        const QColor color = m_theme.color(m_theme.accentColors().base);
        if (!m_key.isEmpty()) {
            // The key's name, as small as it takes to sit inside the tile.
            const double room = width() - 6.0;
            double size = 11.0;
            QFont font = Fonts::system(size, QFont::DemiBold);
            while (size > 8.0 && QFontMetricsF(font).horizontalAdvance(m_key) > room)
                font = Fonts::system(size -= 0.5, QFont::DemiBold);
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QRectF(rect()), Qt::AlignCenter, m_key);
            return;
        }
        const double side = Symbols::side(13);
        QRectF box(0, 0, side, side);
        box.moveCenter(QRectF(rect()).center());
        Symbols::paint(painter, m_symbol ? m_symbol : "", box, color, QFont::DemiBold);
    }

private:
    Theme& m_theme;
    const char* m_symbol;
    QString m_key;
};

} // namespace

FeatureRow::FeatureRow(
    Theme& theme, const char* symbol, const QString& title, const QString& detail, const QString& key, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new FeatureTile(theme, symbol, key, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(
        new ThemedText(theme, title, Fonts::system(13, QFont::DemiBold), Theme::ink, Qt::AlignLeft, false));
    texts->addWidget(new ThemedText(theme, detail, Fonts::system(13), Theme::secondary, Qt::AlignLeft, false));
    row->addLayout(texts);
    setAccessibleName(title);
}

TilePainter::TilePainter(Theme& theme, AppModel& model, double size)
    : m_tile(std::make_unique<AppTile>(theme, model, std::string(), size))
{
    m_tile->setAttribute(Qt::WA_DontShowOnScreen);
}

TilePainter::~TilePainter() = default;

void TilePainter::paint(QPainter& painter, const std::string& id)
{
    m_tile->setId(id);
    m_tile->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace quarn
