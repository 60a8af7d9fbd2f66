#include "ui/rules/AmberBox.h"

#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace quarn {

AmberBox::AmberBox(Theme& theme, const char* symbol, QFont::Weight weight, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_symbol(new QLabel)
    , m_text(new QLabel)
    , m_symbolName(symbol)
    , m_weight(weight)
{
    applyTheme();
    connect(&m_theme, &Theme::changed, this, &AmberBox::applyTheme);
}

void AmberBox::applyTheme()
{
    m_symbol->setPixmap(Symbols::pixmap(
        m_symbolName, 12, m_theme.color(Theme::amber), m_weight, std::max<qreal>(2.0, devicePixelRatioF())));
    m_text->setFont(Fonts::system(12));
    setLabelColor(m_text, m_theme.color(Theme::amberText));
    update();
}

void AmberBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter, QRectF(rect()), 10, m_theme.color(Theme::amberWash), m_theme.color(Theme::amber));
}

} // namespace quarn
