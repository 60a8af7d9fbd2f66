#include "ui/pages/Sheet.h"

#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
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

} // namespace

SheetFrame::SheetFrame(Theme& theme, double width, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_blocks(new QVBoxLayout(this))
{
    setFixedWidth(points(width));
    m_blocks->setContentsMargins(points(side), points(top), points(side), points(bottom));
    m_blocks->setSpacing(points(spacing));
    setFocusPolicy(Qt::StrongFocus);
    connect(&m_theme, &Theme::changed, this, &SheetFrame::applyTheme);
    applyTheme();
}

void SheetFrame::addBlock(QWidget* block, double closer)
{
    if (closer > 0.0 && m_blocks->count() > 0)
        m_blocks->addSpacing(-points(closer));
    m_blocks->addWidget(block, 0, Qt::AlignLeft);
    block->setSizePolicy(QSizePolicy::Expanding, block->sizePolicy().verticalPolicy());
    m_blocks->setAlignment(block, Qt::Alignment());
}

QWidget* SheetFrame::buttonRow(QWidget* leading, const std::vector<QAbstractButton*>& buttons)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(points(buttonSpacing));
    if (leading)
        layout->addWidget(leading);
    layout->addStretch(1);
    for (QAbstractButton* button : buttons)
        layout->addWidget(button);
    return row;
}

void SheetFrame::setKeys(QAbstractButton* cancel, QAbstractButton* main)
{
    m_cancel = cancel;
    m_main = main;
}

void SheetFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_cancel && event->modifiers() == Qt::NoModifier) {
        m_cancel->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_main
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        m_main->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SheetFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_theme.color(Theme::hairline), 0.5));
    painter.setBrush(m_theme.color(Theme::page));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
}

void SheetFrame::applyTheme()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_theme.color(Theme::ink));
    palette.setColor(QPalette::Text, m_theme.color(Theme::ink));
    setPalette(palette);
    update();
}

SheetOverlay::SheetOverlay(Theme& theme, QWidget* host, QWidget* sheet)
    : QWidget(host->window())
    , m_theme(theme)
    , m_window(host->window())
    , m_scroll(new QScrollArea(this))
    , m_sheet(sheet)
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(sheet);
    sheet->setAutoFillBackground(false);
    m_window->installEventFilter(this);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    setGeometry(m_window->rect());
    raise();
    show();
    sheet->setFocus(Qt::OtherFocusReason);
}

QRect SheetOverlay::sheetRect() const
{
    return m_scroll->geometry();
}

void SheetOverlay::place()
{
    const int room = std::max(0, height() - 2 * points(margin));
    const int sheetWidth = std::max(m_sheet->minimumWidth(), m_sheet->sizeHint().width());
    const int wanted = m_sheet->hasHeightForWidth() ? m_sheet->heightForWidth(sheetWidth) : m_sheet->sizeHint().height();
    const bool scrolls = wanted > room;
    const int bar = scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    const int shownWidth = std::min(width(), sheetWidth + bar);
    const int shownHeight = std::min(room, wanted);
    // A third of the way down the room that is left, as a sheet hangs
    // from the top of its window rather than floating in the middle.
    const int y = points(margin) + (room - shownHeight) / 3;
    m_scroll->setGeometry((width() - shownWidth) / 2, y, shownWidth, shownHeight);
    update();
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        setGeometry(m_window->rect());
    return QWidget::eventFilter(watched, event);
}

void SheetOverlay::resizeEvent(QResizeEvent*)
{
    place();
}

void SheetOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor dim = m_theme.color(Theme::black);
    dim.setAlphaF(static_cast<float>(dimming));
    painter.fillRect(rect(), dim);
    paintShadow(painter, QRectF(sheetRect()), SheetFrame::cornerRadius, 0.25, 18.0, 6.0);
}

void SheetOverlay::mousePressEvent(QMouseEvent* event)
{
    // The window behind the sheet takes nothing while it shows.
    event->accept();
}

} // namespace quarn
