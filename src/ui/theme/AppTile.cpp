#include "ui/theme/AppTile.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "core/RulesFile.h"
#include "platform/Apps.h"
#include "platform/Platform.h"
#include "ui/theme/AppIcons.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr double leavingScale = 0.6;

const Animation& arrival()
{
    static const Animation animation = Animation::spring(0.34, 0.72);
    return animation;
}

} // namespace

const std::string AppTile::everythingElse = "quarn.everything-else";

AppTileContent AppTileContent::of(const Platform& platform, const std::string& id)
{
    if (id == Rule::anyApp)
        return {Kind::anyApp};
    if (id == AppTile::everythingElse)
        return {Kind::everythingElse};
    if (auto location = appURL(platform, id))
        return {Kind::app, std::move(*location)};
    return {Kind::missing};
}

QString AppTileContent::mark() const
{
    switch (kind) {
    case Kind::anyApp:
        return QStringLiteral("*");
    case Kind::everythingElse:
        return QStringLiteral("…");
    case Kind::missing:
    case Kind::app:
        break;
    }
    return {};
}

AppTile::AppTile(Theme& theme, AppModel& model, std::string id, double size, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_platform(model.platform())
    , m_id(std::move(id))
    , m_size(size)
    , m_arrival(theme.clock(), 1.0)
{
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    connect(&m_arrival, &Animated::changed, this, qOverload<>(&QWidget::update));
    const auto drawAgain = [this] {
        m_picture.forget();
        update();
    };
    connect(&m_theme, &Theme::changed, this, drawAgain);
    if (m_platform.apps)
        connect(m_platform.apps, &Apps::installedAppsChanged, this, drawAgain);
    connect(&model, &AppModel::changed, this, qOverload<>(&QWidget::update));
}

void AppTile::setId(std::string id)
{
    if (id == m_id)
        return;
    if (isVisible()) {
        m_leaving = std::move(m_id);
        m_arrival.jumpTo(0.0);
        m_arrival.animateTo(1.0, arrival());
    } else {
        m_leaving.reset();
        m_arrival.jumpTo(1.0);
    }
    m_id = std::move(id);
    update();
}

AppTileContent AppTile::content() const
{
    return AppTileContent::of(m_platform, m_id);
}

std::vector<AppTile::Layer> AppTile::layers() const
{
    if (!m_leaving || !m_arrival.isAnimating())
        return {Layer{m_id, 1.0, 1.0}};
    // A spring may carry the progress a little past its end: the scale
    // follows it, the opacity stays within its range.
    const double progress = m_arrival.value();
    const auto scaleAt = [](double p) { return leavingScale + (1.0 - leavingScale) * p; };
    const auto opacityAt = [](double p) { return std::clamp(p, 0.0, 1.0); };
    return {Layer{*m_leaving, scaleAt(1.0 - progress), opacityAt(1.0 - progress)},
        Layer{m_id, scaleAt(progress), opacityAt(progress)}};
}

QSize AppTile::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return QSize(side, side);
}

void AppTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::vector<Layer> drawn = layers();
    if (drawn.size() == 1 && drawn.front().scale == 1.0 && drawn.front().opacity == 1.0) {
        // At rest: the picture, made again when it would differ.
        const AppTileContent content = AppTileContent::of(m_platform, drawn.front().id);
        if (m_pictured != content) {
            m_picture.forget();
            m_pictured = content;
        }
        m_picture.draw(painter, size(), [&](QPainter& picture) { paintContent(picture, content); });
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    for (const Layer& layer : drawn) {
        if (layer.opacity <= 0.0)
            continue;
        painter.save();
        painter.setOpacity(layer.opacity);
        painter.translate(centre);
        painter.scale(layer.scale, layer.scale);
        painter.translate(-centre);
        paintContent(painter, AppTileContent::of(m_platform, layer.id));
        painter.restore();
    }
}

void AppTile::paintContent(QPainter& painter, const AppTileContent& content) const
{
    const QRectF frame = QRectF(0, 0, m_size, m_size).translated(QRectF(rect()).center() - QPointF(m_size, m_size) / 2);
    const double radius = cornerRadius(m_size);

    switch (content.kind) {
    case AppTileContent::Kind::anyApp:
    case AppTileContent::Kind::everythingElse: {
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        gradient.setColorAt(0.0, m_theme.color(Theme::tileTop));
        gradient.setColorAt(1.0, m_theme.color(Theme::selection));
        QColor edge = m_theme.color(Theme::black);
        edge.setAlphaF(0.14f);
        paintCard(painter, frame, radius, gradient, edge);
        painter.setPen(m_theme.color(Theme::secondary));
        painter.setFont(Fonts::system(markFontSize(m_size), QFont::DemiBold));
        painter.drawText(frame, Qt::AlignCenter, content.mark());
        break;
    }
    case AppTileContent::Kind::missing: {
        QPen pen(m_theme.color(Theme::faint), 1.0);
        // Dashes and gaps 3 long; the pattern counts in pen widths.
        pen.setDashPattern({3.0, 3.0});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        break;
    }
    case AppTileContent::Kind::app: {
        // Icon pictures leave a transparent margin around their artwork, so
        // the larger square lets the artwork fill the tile; what overhangs
        // the widget is mostly that margin.
        const double side = iconSide(m_size);
        QRectF box(0, 0, side, side);
        box.moveCenter(frame.center());
        AppIcons::paint(painter, *m_platform.apps, content.location, box);
        break;
    }
    }
}

QNAppLabel::QNAppLabel(
    Theme& theme, AppModel& model, std::string id, std::optional<QString> name, double size, QWidget* parent)
    : QWidget(parent)
    , m_platform(model.platform())
    , m_name(std::move(name))
    , m_tile(new AppTile(theme, model, std::move(id), size))
    , m_text(new QNElidedText)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(size >= 20.0 ? 8 : 6);
    layout->addWidget(m_tile, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 0, Qt::AlignVCenter);
    refresh();
    connect(&model, &AppModel::changed, this, &QNAppLabel::refresh);
}

void QNAppLabel::setId(std::string id)
{
    m_tile->setId(std::move(id));
    refresh();
}

void QNAppLabel::setName(std::optional<QString> name)
{
    m_name = std::move(name);
    refresh();
}

QString QNAppLabel::text() const
{
    return m_text->text();
}

QString QNAppLabel::shownText() const
{
    return m_text->shownText();
}

void QNAppLabel::refresh()
{
    m_text->setText(m_name ? *m_name : QString::fromStdString(appName(m_platform, id())));
}

} // namespace quarn
