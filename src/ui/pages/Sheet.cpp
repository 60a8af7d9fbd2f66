#include "ui/pages/Sheet.h"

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

// A soft shadow under a sheet: many thin rings, fainter outwards, so that
// its wide edge shows no steps.
void paintSheetShadow(QPainter& painter, const QRectF& rect, double cornerRadius)
{
    constexpr int rings = 16;
    constexpr double reach = 20.0;
    constexpr double drop = 8.0;
    constexpr double core = 0.22;
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF moved = rect.translated(0.0, drop);
    for (int i = rings; i >= 1; --i) {
        const double grow = reach * i / rings;
        const double t = 1.0 - static_cast<double>(i - 1) / rings;
        QColor color(Qt::black);
        color.setAlphaF(static_cast<float>(core * t * t / rings * 2.0));
        painter.setBrush(color);
        painter.drawRoundedRect(moved.adjusted(-grow, -grow, grow, grow), cornerRadius + grow, cornerRadius + grow);
    }
    painter.restore();
}

} // namespace

SheetFrame::SheetFrame(Theme& theme, double width, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_blocks(new QVBoxLayout(this))
{
    setFixedWidth(points(width));
    m_blocks->setContentsMargins(points(side), points(top), points(side), points(bottom));
    // Spaces go in block by block, as one block may stand closer.
    m_blocks->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
    connect(&m_theme, &Theme::changed, this, &SheetFrame::applyTheme);
    applyTheme();
}

void SheetFrame::addBlock(QWidget* block, double closer)
{
    if (m_blocks->count() > 0)
        m_blocks->addSpacing(points(std::max(0.0, spacing - closer)));
    m_blocks->addWidget(block);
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

bool SheetFrame::focusNextPrevChild(bool next)
{
    std::vector<QWidget*> chain;
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()
            && widget->isVisibleTo(this))
            chain.push_back(widget);
    }
    if (chain.empty())
        return true;
    const auto current = std::find(chain.begin(), chain.end(), focusWidget());
    const auto count = static_cast<std::ptrdiff_t>(chain.size());
    std::ptrdiff_t index = current == chain.end() ? (next ? -1 : 0) : current - chain.begin();
    index = ((index + (next ? 1 : -1)) % count + count) % count;
    chain[static_cast<std::size_t>(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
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
    // Not a stop of Tab's: Tab goes to the controls inside, and scrolls to them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(sheet);
    sheet->setAutoFillBackground(false);
    m_window->installEventFilter(this);
    // A sheet that grows or shrinks (a failure line appearing) is placed again.
    m_sheet->installEventFilter(this);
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
    // A sheet of fixed width keeps it, however wide its content would like to be.
    const int sheetWidth
        = std::max(m_sheet->minimumWidth(), std::min(m_sheet->sizeHint().width(), m_sheet->maximumWidth()));
    const int wanted
        = m_sheet->hasHeightForWidth() ? m_sheet->heightForWidth(sheetWidth) : m_sheet->sizeHint().height();
    // The scroll area holds the sheet to its minimum size hint, which is
    // measured at a narrower width where texts wrap onto more lines: at its
    // own width it needs only `wanted`, and anything more would scroll.
    m_sheet->setMinimumHeight(wanted);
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
    if (watched == m_sheet && event->type() == QEvent::LayoutRequest)
        place();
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
    paintSheetShadow(painter, QRectF(sheetRect()), SheetFrame::cornerRadius);
}

void SheetOverlay::mousePressEvent(QMouseEvent* event)
{
    // The window behind the sheet takes nothing while it shows.
    event->accept();
}

} // namespace quarn
