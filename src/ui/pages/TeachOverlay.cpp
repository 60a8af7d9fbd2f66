#include "ui/pages/TeachOverlay.h"

#include "ui/theme/Color.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QPainter>

#include <algorithm>

namespace quarn {

namespace {

using Teach = PickerPreviewState::Teach;

double between(double from, double to, double t)
{
    return from + (to - from) * t;
}

double unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

const QString caption = QStringLiteral("click a link");

} // namespace

TeachOverlayLayout TeachOverlayLayout::of(bool hasKey, Teach step, QPointF link, QSizeF size)
{
    const double w = size.width();
    const double y0 = 0.56 * size.height();
    const bool on = step != Teach::none;
    const bool pressed = step == Teach::press;
    const bool moved = step == Teach::move || step == Teach::press;
    const bool clicked = on && step != Teach::key;
    const double side = hasKey ? 0.72 * w : 0.5 * w;

    TeachOverlayLayout layout;
    layout.keyCap = {hasKey && on, QPointF(step == Teach::key || !on ? 0.5 * w : 0.3 * w, y0)};
    layout.plus = {hasKey && clicked, QPointF(0.53 * w, y0)};
    layout.pointer = {clicked, moved ? link : QPointF(side, y0 - 12.0)};
    layout.caption = {step == Teach::click, QPointF(side, y0 + 30.0)};
    layout.pressed = pressed;
    return layout;
}

namespace KeyCapBig {

void paint(
    QPainter& painter, const Theme& theme, QPointF centre, const QString& glyph, const QString& name, double pressed)
{
    const double down = unit(pressed);
    QRectF cap(0, 0, width, height);
    cap.moveCenter(centre + QPointF(0.0, 2.0 * down));
    constexpr double radius = 9.0;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A hard edge under the cap and a soft shadow around it; both shrink as
    // the key goes down.
    paintShadow(painter, cap, radius, between(0.12, 0.06, down), between(7.0, 2.0, down), between(4.0, 1.0, down));
    paintShadow(painter, cap, radius, 0.2, 0.0, between(3.0, 1.0, down));
    painter.setPen(Qt::NoPen);
    painter.setBrush(blend(theme.color(Theme::card), theme.color(Theme::well), down));
    painter.drawRoundedRect(cap, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme.color(Theme::hairline), 0.5));
    painter.drawRoundedRect(cap.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);

    const QRectF inside = cap.adjusted(9, 9, -9, -9);
    painter.setPen(theme.color(Theme::keyText));
    painter.setFont(Fonts::system(15, QFont::Medium));
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignTop, glyph);
    painter.setFont(Fonts::system(11, QFont::Medium));
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignBottom, name);
    painter.restore();
}

} // namespace KeyCapBig

namespace TeachPointer {

void paint(QPainter& painter, const Theme& theme, QPointF point, double pressed)
{
    const double down = unit(pressed);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (down > 0.0) {
        // The click ring grows in from 30% as it fades in.
        const double ring = 22.0 * between(0.3, 1.0, down);
        painter.setPen(QPen(withOpacity(theme.color(theme.accentColors().base), 0.6 * down), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(point, ring / 2.0, ring / 2.0);
    }

    const double side = Symbols::side(26);
    QRectF arrow(0, 0, side, side);
    arrow.moveCenter(point + QPointF(8.0, 12.0));
    // Pressed, the arrow shrinks toward its top-left corner.
    const double scale = between(1.0, 0.85, down);
    painter.translate(arrow.topLeft());
    painter.scale(scale, scale);
    const QRectF box(QPointF(0, 0), arrow.size());
    // A soft shadow below, a white outline, the black arrow.
    for (const QPointF offset : {QPointF(0, 2), QPointF(0, 3), QPointF(0, 4), QPointF(-1, 3), QPointF(1, 3)})
        Symbols::paint(painter, "cursorarrow", box.translated(offset), QColor(0, 0, 0, 14));
    for (const QPointF offset : {QPointF(1, 1), QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1)})
        Symbols::paint(painter, "cursorarrow", box.translated(offset), Qt::white);
    Symbols::paint(painter, "cursorarrow", box, Qt::black);
    painter.restore();
}

} // namespace TeachPointer

TeachOverlay::TeachOverlay(Theme& theme, QObject* parent)
    : QObject(parent)
    , m_theme(theme)
    , m_opacity(theme.clock(), 0.0, this)
    , m_pressed(theme.clock(), 0.0, this)
    , m_keyCap(makePiece())
    , m_plus(makePiece())
    , m_pointer(makePiece())
    , m_caption(makePiece())
{
    connect(&m_opacity, &Animated::changed, this, &TeachOverlay::changed);
    connect(&m_pressed, &Animated::changed, this, &TeachOverlay::changed);
}

TeachOverlay::Piece TeachOverlay::makePiece()
{
    Piece piece{std::make_unique<Animated>(m_theme.clock(), 0.0), std::make_unique<Animated>(m_theme.clock(), 0.0),
        std::make_unique<Animated>(m_theme.clock(), 0.0)};
    for (Animated* value : {piece.x.get(), piece.y.get(), piece.shown.get()})
        connect(value, &Animated::changed, this, &TeachOverlay::changed);
    return piece;
}

void TeachOverlay::move(
    Piece& piece, const TeachOverlayLayout::Element& element, const std::optional<Animation>& animation)
{
    const double shown = element.shown ? 1.0 : 0.0;
    if (!animation) {
        piece.x->jumpTo(element.centre.x());
        piece.y->jumpTo(element.centre.y());
        piece.shown->jumpTo(shown);
        return;
    }
    piece.x->animateTo(element.centre.x(), *animation);
    piece.y->animateTo(element.centre.y(), *animation);
    piece.shown->animateTo(shown, *animation);
}

void TeachOverlay::place(const TeachOverlayLayout& layout, const std::optional<Animation>& animation)
{
    move(m_keyCap, layout.keyCap, animation);
    move(m_plus, layout.plus, animation);
    move(m_pointer, layout.pointer, animation);
    move(m_caption, layout.caption, animation);
    if (animation)
        m_pressed.animateTo(layout.pressed ? 1.0 : 0.0, *animation);
    else
        m_pressed.jumpTo(layout.pressed ? 1.0 : 0.0);
}

void TeachOverlay::setStep(Teach step, const std::optional<Animation>& animation,
    const std::optional<PickerPreviewState::Key>& key, QPointF link, QSizeF size)
{
    const Teach before = m_step;
    m_step = step;
    if (step == Teach::none) {
        // The pieces stay as they were while the overlay fades away.
        if (animation)
            m_opacity.animateTo(0.0, *animation);
        else
            m_opacity.jumpTo(0.0);
        return;
    }
    m_key = key;
    const TeachOverlayLayout layout = TeachOverlayLayout::of(key.has_value(), step, link, size);
    if (before == Teach::none) {
        // The overlay comes in as a whole, its pieces already in place.
        place(layout, std::nullopt);
        if (animation)
            m_opacity.animateTo(1.0, *animation);
        else
            m_opacity.jumpTo(1.0);
        return;
    }
    place(layout, animation);
}

void TeachOverlay::relayout(QPointF link, QSizeF size)
{
    if (m_step != Teach::none)
        place(TeachOverlayLayout::of(m_key.has_value(), m_step, link, size), std::nullopt);
}

void TeachOverlay::paint(QPainter& painter, QSizeF size) const
{
    const double opacity = unit(m_opacity.value());
    if (opacity <= 0.0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor(0, 0, 0, 13));

    const auto centre = [](const Piece& piece) { return QPointF(piece.x->value(), piece.y->value()); };
    const auto scaled = [&painter](QPointF about, double scale) {
        painter.translate(about);
        painter.scale(scale, scale);
        painter.translate(-about);
    };

    if (const double shown = unit(m_keyCap.shown->value()); m_key && shown > 0.0) {
        painter.save();
        painter.setOpacity(opacity * shown);
        scaled(centre(m_keyCap), between(0.6, 1.0, shown));
        KeyCapBig::paint(painter, m_theme, centre(m_keyCap), m_key->glyph, m_key->name, m_pressed.value());
        painter.restore();
    }
    const QColor label = m_theme.color(Theme::label);
    if (const double shown = unit(m_plus.shown->value()); shown > 0.0) {
        painter.save();
        painter.setOpacity(opacity * shown);
        painter.setFont(Fonts::system(20, QFont::Light));
        painter.setPen(label);
        QRectF box(0, 0, 40, 40);
        box.moveCenter(centre(m_plus));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("+"));
        painter.restore();
    }
    if (const double shown = unit(m_caption.shown->value()); shown > 0.0) {
        painter.save();
        painter.setOpacity(opacity * shown);
        painter.setFont(Fonts::system(12, QFont::Medium));
        painter.setPen(label);
        QRectF box(0, 0, 160, 24);
        box.moveCenter(centre(m_caption));
        painter.drawText(box, Qt::AlignCenter, caption);
        painter.restore();
    }
    if (const double shown = unit(m_pointer.shown->value()); shown > 0.0) {
        painter.save();
        painter.setOpacity(opacity * shown);
        scaled(centre(m_pointer), between(0.5, 1.0, shown));
        TeachPointer::paint(painter, m_theme, centre(m_pointer), m_pressed.value());
        painter.restore();
    }
    painter.restore();
}

} // namespace quarn
