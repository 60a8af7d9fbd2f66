/*
 * Builds the app chooser dialog and the list widget that draws its rows, both working on one
 * AppChoices owned by the dialog. The list only reads the choices to lay out and paint rows and
 * reports clicks by position. Every change goes through the dialog (search, moveBy, setCurrent,
 * choose), and each is followed by refresh, which resizes the list, enables Choose and scrolls the
 * current row into view. Keyboard focus stays in the search field, whose event filter turns arrow
 * and page keys into moves. The dialog paints the search box and the list card behind its
 * children.
 */
#include "ui/AppChooser.h"

#include "platform/Platform.h"
#include "ui/theme/AppIcons.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/SmallControls.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace quarn {
namespace {

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

constexpr double symbolSize = 12.0;

} // namespace

// m_choices is declared before m_list, so it is built before the list takes a reference to it.
AppChooser::AppChooser(Theme& theme, const Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_theme(theme)
    , m_choices(platform)
    , m_field(new QNTextField(theme, QStringLiteral("Search apps"), 13, [this] { choose(); }))
    , m_card(new QWidget)
    , m_scroll(new QScrollArea)
    , m_list(new AppChoiceList(theme, platform, m_choices))
    , m_cancel(new QNButton(theme, QStringLiteral("Cancel")))
    , m_choose(new QNButton(theme, QStringLiteral("Choose"), {.kind = QNButtonStyle::Kind::primary}))
{
    setWindowTitle(QStringLiteral("Choose an App"));
    resize(points(width), points(height));
    setMinimumSize(points(320), points(300));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(points(margin), points(margin), points(margin), points(margin));
    column->setSpacing(points(spacing));

    // The field sits in a box of its own, after the search symbol.
    auto* fieldRow = new QHBoxLayout;
    // The left margin leaves room for the magnifying glass: 10, plus the symbol's side, plus 4.
    // paintEvent subtracts the same amounts to draw the box, so the two must change together.
    fieldRow->setContentsMargins(points(10 + Symbols::side(symbolSize) + 4), 0, points(6), 0);
    fieldRow->addWidget(m_field);
    m_field->setFixedHeight(points(fieldHeight));
    column->addLayout(fieldRow);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_list);
    // Taking the widget made it paint a background of its own.
    m_list->setAutoFillBackground(false);
    // The rows scroll within the card's rounded corners.
    auto* cardLayout = new QVBoxLayout(m_card);
    // The scroll area is inset from the card's top and bottom by the rows' inset.
    cardLayout->setContentsMargins(0, points(AppChoiceList::inset), 0, points(AppChoiceList::inset));
    cardLayout->addWidget(m_scroll);
    column->addWidget(m_card, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(points(8));
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_choose);
    column->addLayout(buttons);

    // The keyboard belongs to the field, whatever is clicked.
    for (QWidget* other : std::initializer_list<QWidget*>{m_list, m_cancel, m_choose})
        other->setFocusPolicy(Qt::NoFocus);
    // The filter lets the field keep focus while arrow and page keys still move through the list.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &AppChooser::search);
    // A single click only makes the row current; a double click also chooses it.
    connect(m_list, &AppChoiceList::clicked, this, [this](std::size_t position) {
        m_choices.setCurrent(position);
        refresh();
    });
    connect(m_list, &AppChoiceList::doubleClicked, this, [this](std::size_t position) {
        m_choices.setCurrent(position);
        choose();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_choose, &QAbstractButton::clicked, this, &AppChooser::choose);
    styleScrollBar(m_theme, m_scroll);
    // A theme change only needs a repaint, because every colour is read at paint time.
    connect(&m_theme, &Theme::changed, this, &AppChooser::applyTheme);
    applyTheme();
    // Called once everything is connected, so the list's height and Choose's enabled state match
    // the initial choices.
    refresh();
    m_field->setFocus();
}

void AppChooser::applyTheme()
{
    update();
    m_list->update();
}

void AppChooser::search(const QString& text)
{
    m_choices.setQuery(text.toStdString());
    refresh();
}

void AppChooser::moveBy(int rows)
{
    m_choices.move(rows);
    refresh();
}

void AppChooser::choose()
{
    m_chosen = m_choices.chosen();
    // With nothing current, choose does nothing and the dialog stays open.
    if (m_chosen)
        accept();
}

void AppChooser::refresh()
{
    m_list->refresh();
    m_choose->setEnabled(m_choices.current().has_value());
    if (const auto current = m_choices.current()) {
        const QRect row = m_list->rowRect(*current);
        // The vertical margin of half a row keeps the whole current row in view, not just its
        // centre.
        m_scroll->ensureVisible(row.center().x(), row.center().y(), 0, row.height() / 2);
    }
    update();
}

bool AppChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A page is the number of whole rows that fit, minus one, and never less than one. For
        // example, a 340-pixel viewport holds 10 rows of 34, so a page moves 9.
        const int page = std::max(1, m_scroll->viewport()->height() / points(AppChoiceList::rowHeight) - 1);
        switch (key->key()) {
        case Qt::Key_Up:
            moveBy(-1);
            return true;
        case Qt::Key_Down:
            moveBy(1);
            return true;
        case Qt::Key_PageUp:
            moveBy(-page);
            return true;
        case Qt::Key_PageDown:
            moveBy(page);
            return true;
        default:
            break;
        }
    }
    // All other keys pass on unchanged to the field and the dialog.
    return QDialog::eventFilter(watched, event);
}

QRectF AppChooser::cardRect() const
{
    return QRectF(m_card->geometry());
}

void AppChooser::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_theme.color(Theme::page));

    // The search box: the field's row, with the symbol before the field.
    const QRect fieldRow = m_field->geometry().adjusted(-points(10 + Symbols::side(symbolSize) + 4), 0, points(6), 0);
    paintCard(painter, QRectF(fieldRow), cornerRadius, m_theme.color(Theme::control), m_theme.color(Theme::border));
    const double side = Symbols::side(symbolSize);
    Symbols::paint(painter, "magnifyingglass",
        QRectF(fieldRow.left() + 10, fieldRow.center().y() + 0.5 - side / 2.0, side, side),
        m_theme.color(Theme::tertiary));

    const QRectF card = cardRect();
    paintCard(painter, card, QNGroup::cornerRadius, m_theme.color(Theme::card), m_theme.color(Theme::hairline));
    if (m_choices.shown().empty()) {
        const std::string& query = m_choices.query();
        // An empty list gets one of two messages: nothing is installed at all, or nothing matches
        // the query.
        const QString message = m_choices.all().empty() ? QStringLiteral("No apps found")
                                                        : QStringLiteral("No apps match “%1”").arg(text(query));
        painter.setFont(Fonts::system(13));
        painter.setPen(m_theme.color(Theme::tertiary));
        const QRectF room = card.adjusted(AppChoiceList::padding, 0, -AppChoiceList::padding, 0);
        // The message is elided in the middle so it fits the card minus the list's padding.
        painter.drawText(room, Qt::AlignCenter,
            painter.fontMetrics().elidedText(message, Qt::ElideMiddle, static_cast<int>(room.width())));
    }
}

AppChoiceList::AppChoiceList(Theme& theme, const Platform& platform, AppChoices& choices, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_platform(platform)
    , m_choices(choices)
{
    setMouseTracking(true);
    // The height is fixed by refresh from the row count, which lets the scroll area scroll the
    // list.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppChoiceList::refresh()
{
    // For example, 12 apps shown make the list 12 × 34 = 408 tall.
    setFixedHeight(points(static_cast<double>(m_choices.shown().size()) * rowHeight));
    // The hover is cleared because the same positions may now hold other apps.
    m_hovered.reset();
    update();
}

QRect AppChoiceList::rowRect(std::size_t position) const
{
    const int top = points(static_cast<double>(position) * rowHeight);
    return QRect(0, top, width(), points(rowHeight));
}

std::optional<std::size_t> AppChoiceList::rowAt(QPointF point) const
{
    if (point.y() < 0 || point.x() < 0 || point.x() >= width())
        return std::nullopt;
    // The unrounded division matches rowRect as long as rowHeight is a whole number.
    const auto position = static_cast<std::size_t>(point.y() / rowHeight);
    if (position >= m_choices.shown().size())
        return std::nullopt;
    return position;
}

void AppChoiceList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& shown = m_choices.shown();
    const QRect area = event->rect();
    // Painting starts at the first row that reaches the exposed area and stops once a row begins
    // below it. For example, an exposed top of 100 starts at row floor(100/34) = 2.
    const auto first = static_cast<std::size_t>(std::max(0.0, std::floor(area.top() / rowHeight)));
    for (std::size_t position = first; position < shown.size(); ++position) {
        if (rowRect(position).top() > area.bottom())
            break;
        paintRow(painter, position);
    }
}

void AppChoiceList::paintRow(QPainter& painter, std::size_t position) const
{
    const AppChoice& app = m_choices.shown()[position];
    const bool current = m_choices.current() == position;
    const QRectF row = QRectF(rowRect(position)).adjusted(inset, 0, -inset, 0);
    if (current || m_hovered == position) {
        painter.setPen(Qt::NoPen);
        // The current row takes the accent colour even when it is also hovered.
        painter.setBrush(current ? m_theme.color(m_theme.accentColors().base) : m_theme.color(Theme::hover));
        painter.drawRoundedRect(row, 6, 6);
    }

    // Icons carry a margin of their own, so they are drawn a little larger
    // than their place, as the app tiles draw them.
    const double iconSide = AppTile::iconSide(iconSize);
    const QPointF iconCentre(row.left() + padding + iconSize / 2.0, row.center().y());
    AppIcons::paint(painter, *m_platform.apps, app.location,
        QRectF(iconCentre.x() - iconSide / 2.0, iconCentre.y() - iconSide / 2.0, iconSide, iconSide));

    const QRectF words = row.adjusted(padding + iconSize + 10, 0, -padding, 0);
    const QString name = text(app.name);
    const QString identifier = text(app.identifier);
    const QFont nameFont = Fonts::system(13);
    const QFont idFont = Fonts::system(11);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF idMetrics(idFont);
    // The name comes first; the identifier after it keeps at most half the
    // row for itself, and takes whatever a short name leaves.
    constexpr double gap = 12.0;
    // The identifier asks for at most half the width. The name takes what it needs of the rest,
    // and the identifier gets whatever is left over. For example, with 300 of width, an identifier
    // 200 wide asks for 150, and a name 100 wide gets min(100, 300−150−12) = 100. That leaves 188
    // for the identifier.
    const double idWanted = std::min(idMetrics.horizontalAdvance(identifier), words.width() / 2.0);
    const double nameWidth
        = std::max(0.0, std::min(nameMetrics.horizontalAdvance(name), words.width() - idWanted - gap));
    const QColor white = m_theme.color(Theme::white);
    painter.setFont(nameFont);
    painter.setPen(current ? white : m_theme.color(Theme::ink));
    painter.drawText(QRectF(words.left(), words.top(), nameWidth, words.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(name, Qt::ElideRight, nameWidth));
    const QRectF idRoom = words.adjusted(nameWidth + gap, 0, 0, 0);
    if (idRoom.width() > 0) {
        QColor faint = current ? white : m_theme.color(Theme::tertiary);
        // On the accent, the identifier is white at 75% opacity, so it stays fainter than the
        // name.
        if (current)
            faint.setAlphaF(0.75);
        painter.setFont(idFont);
        painter.setPen(faint);
        painter.drawText(idRoom, Qt::AlignRight | Qt::AlignVCenter,
            idMetrics.elidedText(identifier, Qt::ElideMiddle, idRoom.width()));
    }
}

void AppChoiceList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Presses outside any row are ignored.
        if (const auto position = rowAt(event->position()))
            emit clicked(*position);
    }
}

void AppChoiceList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (const auto position = rowAt(event->position()))
            emit doubleClicked(*position);
    }
}

void AppChoiceList::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(rowAt(event->position()));
}

void AppChoiceList::leaveEvent(QEvent*)
{
    setHovered(std::nullopt);
}

void AppChoiceList::setHovered(std::optional<std::size_t> position)
{
    // The list is repainted only when the hovered row actually changes, not on every mouse move.
    if (position == m_hovered)
        return;
    m_hovered = position;
    update();
}

} // namespace quarn
