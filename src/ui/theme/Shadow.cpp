#include "ui/theme/Shadow.h"

#include <QCache>
#include <QEvent>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quarn {

namespace ShadowBlur {

namespace {

// Three box blurs in a row come within a few per cent of a gaussian; these
// are their half widths for the gaussian of `sigma`, all in whole pixels.
std::array<int, 3> boxes(double sigma)
{
    if (sigma <= 0.0)
        return {0, 0, 0};
    constexpr int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double lowerCount
        = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) / (-4.0 * lower - 4.0);
    const int count = static_cast<int>(std::lround(lowerCount));
    std::array<int, 3> halves{};
    for (int i = 0; i < passes; ++i)
        halves[static_cast<std::size_t>(i)] = ((i < count ? lower : upper) - 1) / 2;
    return halves;
}

// The blur's radius is taken as two standard deviations.
double sigmaOf(double radius)
{
    return radius / 2.0;
}

// One box pass along a line of `count` values `stride` apart; nothing lies
// beyond the ends.
void boxLine(const float* in, float* out, int count, int stride, int half)
{
    if (half == 0) {
        for (int i = 0; i < count; ++i)
            out[i * stride] = in[i * stride];
        return;
    }
    const float each = 1.0f / static_cast<float>(2 * half + 1);
    float sum = 0.0f;
    for (int i = 0; i <= half && i < count; ++i)
        sum += in[i * stride];
    for (int i = 0; i < count; ++i) {
        out[i * stride] = sum * each;
        if (i + half + 1 < count)
            sum += in[(i + half + 1) * stride];
        if (i - half >= 0)
            sum -= in[(i - half) * stride];
    }
}

} // namespace

int reach(double radius)
{
    if (radius <= 0.0)
        return 0;
    const std::array<int, 3> halves = boxes(sigmaOf(radius));
    return halves[0] + halves[1] + halves[2] + 1;
}

QImage mask(QSize size, double cornerRadius, double radius)
{
    const int pad = reach(radius);
    QImage image(size + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size.isEmpty())
        return image;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const double corner = std::clamp(cornerRadius, 0.0, std::min(size.width(), size.height()) / 2.0);
        painter.drawRoundedRect(QRectF(QPointF(pad, pad), QSizeF(size)), corner, corner);
    }
    const std::array<int, 3> halves = boxes(sigmaOf(radius));
    if (halves == std::array<int, 3>{0, 0, 0})
        return image;

    const int width = image.width();
    const int height = image.height();
    std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<float> spare(alpha.size());
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[static_cast<std::size_t>(y * width + x)] = static_cast<float>(qAlpha(line[x]));
    }
    for (int half : halves) {
        for (int y = 0; y < height; ++y)
            boxLine(&alpha[static_cast<std::size_t>(y * width)], &spare[static_cast<std::size_t>(y * width)], width, 1,
                half);
        for (int x = 0; x < width; ++x)
            boxLine(&spare[static_cast<std::size_t>(x)], &alpha[static_cast<std::size_t>(x)], height, width, half);
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float value = std::clamp(alpha[static_cast<std::size_t>(y * width + x)], 0.0f, 255.0f);
            line[x] = qRgba(0, 0, 0, static_cast<int>(std::lround(value)));
        }
    }
    return image;
}

} // namespace ShadowBlur

namespace {

// Masks already worked out, by size, corner and blur (a few megabytes at most).
QCache<QString, QImage>& masks()
{
    static QCache<QString, QImage> cache(4 * 1024 * 1024);
    return cache;
}

QImage cachedMask(QSize size, double cornerRadius, double radius)
{
    QCache<QString, QImage>& cache = masks();
    // Quarter pixels are as fine as a blur can show.
    const int corner = static_cast<int>(std::lround(cornerRadius * 4.0));
    const int blur = static_cast<int>(std::lround(radius * 4.0));
    const QString key = QStringLiteral("%1x%2/%3/%4").arg(size.width()).arg(size.height()).arg(corner).arg(blur);
    if (const QImage* kept = cache.object(key))
        return *kept;
    auto* made = new QImage(ShadowBlur::mask(size, corner / 4.0, blur / 4.0));
    const QImage result = *made;
    cache.insert(key, made, static_cast<qsizetype>(made->sizeInBytes()));
    return result;
}

QRectF divided(const QRectF& rect, double by)
{
    return QRectF(rect.x() / by, rect.y() / by, rect.width() / by, rect.height() / by);
}

// A shape too turned to line up with pixels: its mask, laid over it.
void paintLoose(QPainter& painter, const QRectF& shape, double cornerRadius, double radius, double scale)
{
    const QSize size(
        static_cast<int>(std::ceil(shape.width() * scale)), static_cast<int>(std::ceil(shape.height() * scale)));
    const QImage mask = cachedMask(size, cornerRadius * scale, radius * scale);
    const double pad = ShadowBlur::reach(radius * scale) / scale;
    painter.drawImage(shape.adjusted(-pad, -pad, pad, pad), mask);
}

} // namespace

void forgetShadows()
{
    masks().clear();
}

void paintShadow(QPainter& painter, const QRectF& rect, double cornerRadius, double opacity, double radius, double y)
{
    if (opacity <= 0.0 || rect.isEmpty())
        return;
    const QRectF shape = rect.translated(0.0, y);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    if (radius <= 0.0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
        painter.restore();
        return;
    }

    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform transform = painter.worldTransform();
    if (transform.type() > QTransform::TxScale) {
        paintLoose(painter, shape, cornerRadius, radius, ratio);
        painter.restore();
        return;
    }

    // Worked out in the device's own pixels and laid on whole pixels, so the
    // pieces below meet without seams.
    const double scaleX = std::abs(transform.m11()) * ratio;
    const double scaleY = std::abs(transform.m22()) * ratio;
    const QRectF mapped = transform.mapRect(shape);
    const QPoint topLeft(
        static_cast<int>(std::lround(mapped.left() * ratio)), static_cast<int>(std::lround(mapped.top() * ratio)));
    const QPoint bottomRight(
        static_cast<int>(std::lround(mapped.right() * ratio)), static_cast<int>(std::lround(mapped.bottom() * ratio)));
    const QRect pixels(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    if (pixels.isEmpty()) {
        painter.restore();
        return;
    }
    const double blur = radius * (scaleX + scaleY) / 2.0;
    const double corner
        = std::clamp(cornerRadius * std::min(scaleX, scaleY), 0.0, std::min(pixels.width(), pixels.height()) / 2.0);
    const int pad = ShadowBlur::reach(blur);
    const QRect outer = pixels.adjusted(-pad, -pad, pad, pad);
    painter.resetTransform();

    // A large shape is nine pieces of the blur of a small one: its corners
    // as they are, its edges and middle stretched from a line of pixels
    // where the corners no longer reach.
    const int rounded = static_cast<int>(std::ceil(corner));
    const int margin = rounded + 2 * pad;
    const int patternSide = 2 * (rounded + pad) + 1;
    if (pixels.width() < patternSide || pixels.height() < patternSide) {
        painter.drawImage(divided(QRectF(outer), ratio), cachedMask(pixels.size(), corner, blur));
        painter.restore();
        return;
    }
    const QImage mask = cachedMask(QSize(patternSide, patternSide), corner, blur);
    const std::array<int, 4> xs{
        outer.left(), outer.left() + margin, outer.left() + outer.width() - margin, outer.left() + outer.width()};
    const std::array<int, 4> ys{
        outer.top(), outer.top() + margin, outer.top() + outer.height() - margin, outer.top() + outer.height()};
    const std::array<int, 4> from{0, margin, margin + 1, 2 * margin + 1};
    for (std::size_t column = 0; column < 3; ++column) {
        for (std::size_t row = 0; row < 3; ++row) {
            const QRect target(xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
            if (target.isEmpty())
                continue;
            const QRect source(from[column], from[row], from[column + 1] - from[column], from[row + 1] - from[row]);
            painter.drawImage(divided(QRectF(target), ratio), mask, QRectF(source));
        }
    }
    painter.restore();
}

ShadowUnder::ShadowUnder(QWidget* caster, std::function<ShadowShape()> shape)
    : QWidget(caster->parentWidget())
    , m_caster(caster)
    , m_shape(std::move(shape))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    caster->installEventFilter(this);
    // The caster takes its shadow along when it goes.
    connect(caster, &QObject::destroyed, this, [this] {
        m_caster = nullptr;
        deleteLater();
    });
    follow();
}

void ShadowUnder::follow()
{
    if (!m_caster)
        return;
    if (parentWidget() != m_caster->parentWidget())
        setParent(m_caster->parentWidget());
    // A widget a layout has passed over (hidden when it was laid out) still
    // has the size it was born with, which is nowhere it will be drawn.
    if (!parentWidget() || m_caster->isHidden() || !m_caster->testAttribute(Qt::WA_Resized)) {
        hide();
        return;
    }
    setGeometry(m_caster->geometry().adjusted(-room, -room, room, room));
    stackUnder(m_caster);
    show();
}

bool movesOnScreen(QEvent::Type type)
{
    switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        return true;
    default:
        return false;
    }
}

bool ShadowUnder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_caster && movesOnScreen(event->type()))
        follow();
    return QWidget::eventFilter(watched, event);
}

void ShadowUnder::paintEvent(QPaintEvent*)
{
    if (!m_caster)
        return;
    const ShadowShape shape = m_shape();
    QPainter painter(this);
    paintShadow(painter, shape.rect.translated(room, room), shape.cornerRadius, shape.opacity, shape.radius, shape.y);
}

} // namespace quarn
