#include "ui/menubar/MenuBarGlyph.h"

#include "ui/menubar/QuarnGlyph.h"
#include "ui/theme/Symbols.h"

#include <QPainter>

#include <cmath>

namespace quarn {

MenuBarGlyph::Layout MenuBarGlyph::layout(MenuBarIcon icon, double size)
{
    if (const auto symbol = icon.symbolName()) {
        const double pointSize = icon == MenuBarIcon(MenuBarIcon::dot) ? size * dotScale : size;
        const double side = Symbols::side(pointSize);
        return {symbol, pointSize, QSizeF(side, side)};
    }
    return {std::nullopt, size, QSizeF(size + 2, size + 2)};
}

MenuBarGlyph::MenuBarGlyph(Theme& theme, MenuBarIcon icon, double size, QFont::Weight weight, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_icon(icon)
    , m_size(size)
    , m_weight(weight)
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void MenuBarGlyph::setIcon(MenuBarIcon icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    updateGeometry();
    update();
}

void MenuBarGlyph::setColor(DynamicColor color)
{
    m_color = color;
    update();
}

QSize MenuBarGlyph::sizeHint() const
{
    const QSizeF box = layout(m_icon, m_size).box;
    return QSize(int(std::ceil(box.width())), int(std::ceil(box.height())));
}

void MenuBarGlyph::paintEvent(QPaintEvent*)
{
    const Layout drawn = layout(m_icon, m_size);
    const QRectF box(QPointF((width() - drawn.box.width()) / 2, (height() - drawn.box.height()) / 2), drawn.box);
    QPainter painter(this);
    const QColor color = m_theme.color(m_color);
    if (drawn.symbol)
        Symbols::paint(painter, *drawn.symbol, box, color, m_weight);
    else
        QuarnGlyph::paint(painter, box, color); // an image: the weight is for symbols
}

} // namespace quarn
