/*
 * Three small painted controls, each holding a Theme reference and repainting or re-applying
 * colours on Theme::changed. Their sizes come from their text measured in their own font. The chip
 * lays out its text beside a cross button whose click calls the remove callback. The text field
 * relays Return to its submit callback and keeps Return from travelling further.
 */
#include "ui/theme/SmallControls.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace quarn {

namespace {

// A line edit sets its text this far in from its contents on its own.
constexpr int lineEditTextInset = 2;

// The chip's cross: just the symbol, no button chrome.
class CrossButton : public QAbstractButton {
public:
    CrossButton(Theme& theme, QWidget* parent)
        : QAbstractButton(parent)
        , m_theme(theme)
    {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
        // The cross is a square of Symbols::side(8) = 9.6, rounded up to 10.
        const int side = static_cast<int>(std::ceil(Symbols::side(QNTag::crossSize)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Symbols::paint(painter, "xmark", QRectF(rect()), m_theme.color(Theme::tertiary), QFont::Bold);
    }

private:
    Theme& m_theme;
};

} // namespace

QNTag::QNTag(Theme& theme, const QString& text, std::function<void()> remove, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_text(text)
    , m_remove(new CrossButton(theme, this))
{
    setFont(Fonts::system(12));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_remove->setAccessibleName(QStringLiteral("Remove ") + text);
    // A missing callback makes the click do nothing.
    connect(m_remove, &QAbstractButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    // Sized at once, so a chip placed without a layout still shows at its hint.
    resize(sizeHint());
}

double QNTag::textWidth() const
{
    // The cached width is reused until the widget's font changes, and is rounded up so the hint
    // never undercuts the text.
    if (!m_measured || m_measured->first != font())
        m_measured = std::pair(font(), std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text)));
    return m_measured->second;
}

QSize QNTag::sizeHint() const
{
    // The hint is 8 + text + 5 + cross + 6 wide. A 40-wide text with a 10 cross gives 69 × 22.
    const double width = leading + textWidth() + spacing + m_remove->width() + trailing;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(fixedHeight));
}

void QNTag::resizeEvent(QResizeEvent* event)
{
    const int side = m_remove->width();
    // The cross sits `trailing` from the right edge, centred vertically: (22 − 10) / 2 = 6 from
    // the top.
    m_remove->move(width() - static_cast<int>(trailing) - side, (height() - side) / 2);
    QWidget::resizeEvent(event);
}

void QNTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::window));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setPen(m_theme.color(Theme::ink));
    painter.setFont(font());
    // Never wrapped: the chip grows with its text.
    const QRectF textBox(leading, 0, m_remove->x() - spacing - leading, height());
    // The box runs from `leading` to `spacing` before the cross. At the size hint its width equals
    // the measured text width, and the extra pixel keeps such text from being elided.
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, textBox.width() + 1.0));
}

QNKey::QNKey(Theme& theme, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_text(text)
{
    setFont(Fonts::system(11.5, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void QNKey::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size hint depends on the text, so layouts are told to ask again.
    updateGeometry();
    update();
}

QSize QNKey::sizeHint() const
{
    const double width = QFontMetricsF(font()).horizontalAdvance(m_text) + 2.0 * padding;
    // Width is the text advance plus 5 on each side, never below 20; the height is always 20. An
    // advance of 6 gives 20, and one of 14 gives 24.
    return QSize(static_cast<int>(std::ceil(std::max(minimumSide, width))), static_cast<int>(minimumSide));
}

void QNKey::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::well));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setPen(m_theme.color(Theme::keyText));
    painter.setFont(font());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
}

QNTextField::QNTextField(
    Theme& theme, const QString& placeholder, double size, std::function<void()> onSubmit, QWidget* parent)
    : QLineEdit(parent)
    , m_theme(theme)
    , m_onSubmit(std::move(onSubmit))
{
    setFrame(false);
    setPlaceholderText(placeholder);
    setFont(Fonts::system(size));
    // The text starts 4 in from the leading edge, the line edit's own inset
    // included.
    setContentsMargins(4 - lineEditTextInset, 0, 0, 0);
    applyTheme();
    // Colours are re-applied to the palette whenever the theme changes.
    connect(&m_theme, &Theme::changed, this, &QNTextField::applyTheme);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_onSubmit)
            m_onSubmit();
    });
}

void QNTextField::applyTheme()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, m_theme.color(Theme::ink));
    colours.setColor(QPalette::PlaceholderText, m_theme.color(Theme::tertiary));
    setPalette(colours);
}

void QNTextField::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    // Return belongs to the field's action; passed on, it would also press
    // a default button around the field.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

} // namespace quarn
