/*
 * Draws what PickerPreviewState decides. The constructor routes the chat's press, open and tap
 * signals and the "Show me" button into the state, and the state's onChange callback runs
 * changed(), which moves the teach overlay and then calls refresh(). refresh() pushes the state
 * into the chat, the key cap and toast animations, the mock picker and the footer. Two PaintLayer
 * children, one under and one over the mock picker, paint the key cap, overlay, shadow and toast;
 * followLayers() shows, hides or repaints them whenever an animation, the overlay or the picker's
 * presence changes.
 */
#include "ui/pages/PickerPreview.h"

#include "app/AppModel.h"
#include "platform/Platform.h"
#include "ui/pages/MockChat.h"
#include "ui/pages/MockPicker.h"
#include "ui/pages/PageParts.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/SmallControls.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarn {

namespace {

// Distance of the footer row from the left, right and bottom edges.
constexpr double footerInset = 10.0;
// The widest the hint label gets; the footer row's height is also measured with the hint at this
// width.
constexpr double hintWidth = 170.0;

// A layer of the preview that paints and takes no clicks. It is there only
// while it has something to draw: a layer over the chat window, even an
// empty one, is painted again with every frame of the link's ring.
class PaintLayer : public QWidget {
public:
    // `paint` draws the layer and `shows` tells whether there is anything to draw; clicks pass
    // through to the chat and mock picker beneath, and no background is filled over them.
    PaintLayer(std::function<void(QPainter&)> paint, std::function<bool()> shows, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
        , m_shows(std::move(shows))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // What it draws changed.
    void follow()
    {
        const bool shows = m_shows();
        // Visibility is only switched when `shows` differs from it; a layer that stays visible is
        // repainted, and one that stays hidden is left alone.
        if (shows != isVisibleTo(parentWidget()))
            setVisible(shows);
        else if (shows)
            update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Clipped to the preview's rounded corners, so nothing drawn spills past them.
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), PickerPreview::cornerRadius, PickerPreview::cornerRadius);
        painter.setClipPath(outline);
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
    std::function<bool()> m_shows;
};

// Holds an animated value to 0 to 1, e.g. 1.08 gives 1 and -0.02 gives 0.
double unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

// Sibling widgets stack in creation order, so the chat is at the back, then the under layer, the
// mock picker, the over layer, and the footer's hint and buttons on top.
PickerPreview::PickerPreview(Theme& theme, AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_state(*model.platform().scheduler, this)
    , m_overlay(theme, this)
    , m_keyCap(theme.clock(), 0.0, this)
    , m_toast(theme.clock(), 0.0, this)
    , m_chat(new MockChat(theme, *model.platform().scheduler, this))
    , m_under(new PaintLayer([this](QPainter& painter) { paintUnder(painter); }, [this] { return underShows(); }, this))
    , m_picker(new MockPicker(theme, model, m_state, this))
    , m_over(new PaintLayer([this](QPainter& painter) { paintOver(painter); }, [this] { return overShows(); }, this))
    , m_hint(new QLabel(this))
    , m_showMe(new QNButton(theme, QStringLiteral("Show me"), {QNButtonStyle::Kind::normal, false, false}, this))
    , m_try(new QNButton(
          theme, QStringLiteral("Try the real picker"), {QNButtonStyle::Kind::primary, false, false}, this))
    , m_keyStamp(new QNKey(theme, QString(), this))
{
    setFixedHeight(static_cast<int>(previewHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The key widget is never put on screen; paintUnder renders it into the under layer.
    m_keyStamp->setAttribute(Qt::WA_DontShowOnScreen);
    m_keyStamp->hide();

    m_hint->setWordWrap(true);
    m_hint->setFont(Fonts::system(11));
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the two buttons of the footer take clicks; the rest of its row
    // belongs to what lies under it.
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_showMe->setSymbol("play.fill");

    // State changes arrive through this plain callback rather than a signal.
    m_state.onChange = [this](const PickerPreviewState::Change& change) { changed(change); };
    connect(m_chat, &MockChat::pressing, &m_state, &PickerPreviewState::linkPressing);
    connect(m_chat, &MockChat::opened, &m_state, &PickerPreviewState::linkOpened);
    connect(m_chat, &MockChat::tapped, &m_state, &PickerPreviewState::backgroundTapped);
    // In the beside-the-link placement the card's origin follows the link, so the picker is placed
    // again after the state and overlay learn the new centre.
    connect(m_chat, &MockChat::linkMoved, this, [this](QPointF centre) {
        m_state.setLinkPoint(centre);
        m_overlay.relayout(m_state.linkAt(), size());
        placePicker();
    });
    connect(m_showMe, &QAbstractButton::clicked, &m_state, &PickerPreviewState::showMe);
    connect(m_try, &QAbstractButton::clicked, &m_model, &AppModel::tryPicker);

    // Any of these changes may start or end a layer's need to draw.
    for (Animated* value : {&m_keyCap, &m_toast})
        connect(value, &Animated::changed, this, &PickerPreview::followLayers);
    connect(&m_overlay, &TeachOverlay::changed, this, &PickerPreview::followLayers);
    connect(m_picker, &MockPicker::presenceChanged, this, &PickerPreview::followLayers);
    connect(&m_theme, &Theme::changed, this, [this] {
        setLabelColor(m_hint, m_theme.color(Theme::secondary));
        update();
    });
    setLabelColor(m_hint, m_theme.color(Theme::secondary));
    // The widget is not yet visible here, so motion() gives no animation and every value jumps to
    // its place.
    refresh();
}

void PickerPreview::setInputs(PickerPageTexts::PreviewInputs inputs)
{
    m_state.setInputs(std::move(inputs));
    refresh();
}

std::optional<Animation> PickerPreview::motion() const
{
    // Off the screen everything takes its place at once.
    if (!isVisible())
        return std::nullopt;
    // Visible: every refresh animates with the state's demo spring.
    return PickerPreviewState::demoSpring();
}

void PickerPreview::changed(const PickerPreviewState::Change& change)
{
    // Only teach changes reach the overlay; while hidden the step is taken without animation.
    if (change.what == PickerPreviewState::Change::What::teach)
        m_overlay.setStep(m_state.teach(), isVisible() ? change.animation : std::nullopt, m_state.triggerKey(),
            m_state.linkAt(), size());
    refresh();
}

void PickerPreview::refresh()
{
    const auto animation = motion();
    const auto animate = [&animation](Animated& value, bool on) {
        if (animation)
            value.animateTo(on ? 1.0 : 0.0, *animation);
        else
            value.jumpTo(on ? 1.0 : 0.0);
    };

    m_chat->setLinkHot(m_state.linkHot());
    m_chat->setPulse(m_state.pulse());
    // The glyph is only replaced while the cap is shown, so a fading cap keeps drawing the last
    // key.
    if (const auto key = m_state.triggerKey(); key && m_state.keyCapShown())
        m_keyGlyph = key->glyph;
    animate(m_keyCap, m_state.keyCapShown());
    // Likewise the toast text is kept while the toast fades out.
    if (const auto toast = m_state.toast())
        m_toastText = *toast;
    animate(m_toast, m_state.toast().has_value());

    // Only the open demo opens the mock picker; holding the link lights it but leaves the card
    // closed.
    const bool open = m_state.demo().kind == PickerPreviewState::Demo::Kind::open;
    m_picker->setOpen(open, animation);
    m_picker->refresh();

    m_hint->setText(m_state.hint());
    m_showMe->setEnabled(m_state.showMeEnabled());
    placeFooter();
    placePicker();
}

bool PickerPreview::underShows() const
{
    // The key cap counts only with a glyph to draw; the picker's presence counts because its
    // shadow is painted on this layer.
    return (unit(m_keyCap.value()) > 0.0 && !m_keyGlyph.isEmpty()) || unit(m_overlay.opacity()) > 0.0
        || unit(m_picker->presence()) > 0.0;
}

bool PickerPreview::overShows() const
{
    return unit(m_toast.value()) > 0.0;
}

void PickerPreview::followLayers()
{
    // Both members are declared as QWidget but built as PaintLayer in the constructor.
    static_cast<PaintLayer*>(m_under)->follow();
    static_cast<PaintLayer*>(m_over)->follow();
}

QRectF PickerPreview::toastRect() const
{
    const QFont font = Fonts::system(12, QFont::DemiBold);
    const double symbol = Symbols::side(11);
    // Padding of 12, the symbol, a gap of 6, the text and padding of 12; with a 14-wide symbol and
    // 100-wide text that is 144, whose left edge is 178 in a 500-wide preview.
    const double width = 12.0 + symbol + 6.0 + QFontMetricsF(font).horizontalAdvance(m_toastText) + 12.0;
    return QRectF((this->width() - width) / 2.0, toastTop, width, toastHeight);
}

void PickerPreview::placePicker()
{
    // A gap between the card and the footer, as between the card and the
    // preview's top.
    const double bottom = footerRow().top() - PickerPreviewState::pickerMargin;
    const QPointF origin = m_state.pickerOrigin(width(), m_picker->height(), bottom);
    // Rounded to the nearest pixel, not truncated.
    m_picker->move(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(origin.y())));
    followLayers();
}

namespace {

constexpr int footerSpacing = 6;

int hintHeight(const QLabel& hint, int width)
{
    // The hint never claims more than two lines of height, and a room of zero is measured as 1.
    const int twoLines = static_cast<int>(std::ceil(2 * QFontMetricsF(hint.font()).lineSpacing()));
    return std::min(hint.heightForWidth(std::max(width, 1)), twoLines);
}

} // namespace

QRect PickerPreview::footerRow() const
{
    const int inset = static_cast<int>(footerInset);
    // Tallest of the hint at its full width and the two buttons.
    const int rowHeight = std::max(
        {hintHeight(*m_hint, static_cast<int>(hintWidth)), m_showMe->sizeHint().height(), m_try->sizeHint().height()});
    // Width never goes below zero in a preview narrower than both insets.
    return QRect(inset, height() - inset - rowHeight, std::max(0, width() - 2 * inset), rowHeight);
}

// The hint at the left, at most 170 wide and taking what the buttons
// leave; the buttons at the right; each centred on the row.
void PickerPreview::placeFooter()
{
    const QRect row = footerRow();
    const auto centred = [&row](QSize size) { return row.top() + (row.height() - size.height()) / 2; };
    const QSize tryIt = m_try->sizeHint();
    const QSize showMe = m_showMe->sizeHint();
    // "Try the real picker" sits at the row's right end and "Show me" 6 to its left.
    m_try->setGeometry(row.x() + row.width() - tryIt.width(), centred(tryIt), tryIt.width(), tryIt.height());
    m_showMe->setGeometry(
        m_try->x() - footerSpacing - showMe.width(), centred(showMe), showMe.width(), showMe.height());
    // Room from the row's left to 6 before "Show me", capped at 170: "Show me" at 300 on a row
    // starting at 10 gives 170; at 100 it gives 84.
    const int hintRoom = std::clamp(m_showMe->x() - footerSpacing - row.x(), 0, static_cast<int>(hintWidth));
    const QSize hint(hintRoom, hintHeight(*m_hint, hintRoom));
    m_hint->setGeometry(row.x(), centred(hint), hint.width(), hint.height());
}

void PickerPreview::resizeEvent(QResizeEvent*)
{
    // The chat and both layers cover the whole preview.
    for (QWidget* layer : {static_cast<QWidget*>(m_chat), m_under, m_over})
        layer->setGeometry(rect());
    m_overlay.relayout(m_state.linkAt(), size());
    placeFooter();
    placePicker();
}

void PickerPreview::hideEvent(QHideEvent*)
{
    // Hiding cancels any run and brings teach and demo back to idle.
    m_state.reset();
}

void PickerPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by 0.25 so the 0.5-wide outline, centred on the path, stays inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
    painter.fillPath(shape, m_theme.color(Theme::backdrop));
    painter.setPen(QPen(QColor(0, 0, 0, 20), 0.5));
    painter.drawPath(shape);
}

// The held key's cap, the run's overlay and the mock picker's shadow.
void PickerPreview::paintUnder(QPainter& painter)
{
    // The cap stands 22 from the right and 20 from the top, fading in while growing to 1.15 times
    // its size about its centre.
    if (const double shown = unit(m_keyCap.value()); shown > 0.0 && !m_keyGlyph.isEmpty()) {
        m_keyStamp->setText(m_keyGlyph);
        m_keyStamp->resize(m_keyStamp->sizeHint());
        const QSizeF side = m_keyStamp->size();
        const QRectF cap(width() - 22.0 - side.width(), 20.0, side.width(), side.height());
        painter.save();
        painter.setOpacity(shown);
        painter.translate(cap.center());
        painter.scale(1.15 * shown, 1.15 * shown);
        painter.translate(-cap.center());
        // render() draws at the painter's origin, so the origin is moved to the cap's top-left
        // after scaling.
        painter.translate(cap.topLeft());
        m_keyStamp->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.restore();
    }
    // The shadow is painted on this layer, under the mock picker widget, so the card covers it.
    m_overlay.paint(painter, size());
    m_picker->paintShadow(painter);
}

// The toast, which slides up from the bottom edge.
void PickerPreview::paintOver(QPainter& painter)
{
    const double shown = unit(m_toast.value());
    if (shown <= 0.0)
        return;
    QRectF toast = toastRect();
    // Slides by (height - toastTop) times what is left of the animation: in a 300-high preview 94
    // at 0, 47 at 0.5 and none at 1.
    toast.translate(0.0, (height() - toastTop) * (1.0 - m_toast.value()));
    painter.save();
    painter.setOpacity(shown);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::green));
    // Pill shape: corners of half its height.
    painter.drawRoundedRect(toast, toastHeight / 2, toastHeight / 2);
    const double symbol = Symbols::side(11);
    const QRectF mark(toast.left() + 12.0, toast.center().y() - symbol / 2, symbol, symbol);
    Symbols::paint(painter, "checkmark.circle.fill", mark, Qt::white, QFont::Bold);
    painter.setFont(Fonts::system(12, QFont::DemiBold));
    painter.setPen(Qt::white);
    // The text fills from 6 past the mark to 12 before the toast's right edge.
    painter.drawText(QRectF(mark.right() + 6.0, toast.top(), toast.right() - 12.0 - mark.right() - 6.0, toast.height()),
        Qt::AlignLeft | Qt::AlignVCenter, m_toastText);
    painter.restore();
}

} // namespace quarn
