#include "ui/rules/RulesHeader.h"

#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/SmallControls.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quarn {

namespace {

QDate qDate(const CalendarDay& day)
{
    return QDate(day.year, day.month, day.day);
}

CalendarDay calendarDay(const QDate& date)
{
    return {date.year(), date.month(), date.day()};
}

// The mark of the range shown, in the ink menus draw their text with.
QIcon rangeCheck(const Theme& theme)
{
    return QIcon(Symbols::pixmap("checkmark", 12, theme.color(Theme::ink), QFont::DemiBold, 2.0));
}

// The popover's own inset, and the shadow around its card.
constexpr int padding = 16;
constexpr double shadowOpacity = 0.15;
constexpr double shadowRadius = 12.0;
constexpr double shadowDrop = 6.0;
// Room for that shadow: its reach, less its drop at the top, plus it below.
const QMargins shadowRoom(18, 12, 18, 24);

} // namespace

SearchField::SearchField(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_field(new QNTextField(
          theme, QStringLiteral("Search"), 13, [] {}, this))
{
    setFixedHeight(int(fieldHeight));
    setFixedWidth(180);
    m_field->setAccessibleName(QStringLiteral("Search"));
    connect(m_field, &QLineEdit::textChanged, this, &SearchField::textChanged);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString SearchField::text() const
{
    return m_field->text();
}

double SearchField::symbolSide() const
{
    return Symbols::side(11);
}

void SearchField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double left = padding + symbolSide() + spacing;
    const int lineHeight = m_field->sizeHint().height();
    m_field->setGeometry(
        int(left), (height() - lineHeight) / 2, std::max(0, int(width() - left - padding)), lineHeight);
}

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::well));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    const double side = symbolSide();
    Symbols::paint(painter, "magnifyingglass", QRectF(padding, (height() - side) / 2.0, side, side),
        m_theme.color(Theme::secondary), QFont::DemiBold);
}

// The range menu's label: a calendar in the label colour, then the title.
class RangeLabel : public QWidget {
public:
    explicit RangeLabel(Theme& theme)
        : m_theme(theme)
    {
    }

    void setText(const QString& text)
    {
        m_text = text;
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }

    QSize sizeHint() const override
    {
        const double width = Symbols::side(11) + 6.0 + QFontMetricsF(Fonts::system(13)).horizontalAdvance(m_text);
        return QSize(int(std::ceil(width)) + 1, int(std::ceil(QFontMetricsF(Fonts::system(13)).height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = Symbols::side(11);
        Symbols::paint(painter, "calendar", QRectF(0, (height() - side) / 2.0, side, side), m_theme.color(Theme::label),
            QFont::Medium);
        painter.setFont(Fonts::system(13));
        painter.setPen(m_theme.color(Theme::ink));
        painter.drawText(
            QRectF(side + 6.0, 0, width() - side - 6.0, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    Theme& m_theme;
    QString m_text;
};

RangeMenu::RangeMenu(Theme& theme, QWidget* parent)
    : QObject(parent)
    , m_theme(theme)
    , m_popup(new QNPopup(theme, QString(), {std::nullopt, false, true}, parent))
    , m_label(new RangeLabel(theme))
{
    m_popup->setLabelWidget(m_label);
    connect(&m_theme, &Theme::changed, m_label, qOverload<>(&QWidget::update));
    // The menu follows the appearance, and so must its mark.
    connect(&m_theme, &Theme::changed, this, [this] {
        const QIcon check = rangeCheck(m_theme);
        for (QAction* action : m_popup->menu()->actions()) {
            if (!action->icon().isNull())
                action->setIcon(check);
        }
    });
}

QString RangeMenu::title() const
{
    return m_label->text();
}

void RangeMenu::setRange(const CountRange& range, const Calendar& calendar, const std::string& locale)
{
    const QString title = QString::fromStdString(range.title(calendar, locale));
    m_label->setText(title);
    m_popup->setAccessibleName(title);
    m_popup->updateGeometry();

    QMenu* menu = m_popup->menu();
    menu->clear();
    const QIcon check = rangeCheck(m_theme);
    for (const CountRange& preset : {CountRange::today(), CountRange::week(), CountRange::month()}) {
        QAction* action = menu->addAction(QString::fromStdString(preset.title(calendar, locale)));
        if (preset == range)
            action->setIcon(check);
        connect(action, &QAction::triggered, this, [this, preset] { emit presetChosen(preset); });
    }
    menu->addSeparator();
    QAction* custom = menu->addAction(QStringLiteral("Custom range…"));
    if (range.isCustom())
        custom->setIcon(check);
    connect(custom, &QAction::triggered, this, &RangeMenu::customChosen);
}

RangePickerPopup::RangePickerPopup(Theme& theme, RangePickerState state, QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_theme(theme)
    , m_state(std::move(state))
    , m_from(new QCalendarWidget)
    , m_to(new QCalendarWidget)
    , m_cancel(new QNButton(theme, QStringLiteral("Cancel"), {QNButtonStyle::Kind::normal, true}, this))
    , m_show(new QNButton(theme, QStringLiteral("Show"), {QNButtonStyle::Kind::primary, true}, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(12);

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(16);
    const auto addPicker = [&](const QString& name, QCalendarWidget* calendar) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(6);
        auto* heading = new QLabel(name);
        heading->setFont(Fonts::system(12, QFont::DemiBold));
        setLabelColor(heading, m_theme.color(Theme::secondary));
        stack->addWidget(heading);
        styleCalendar(calendar);
        calendar->setAccessibleName(name);
        stack->addWidget(calendar);
        pickers->addLayout(stack);
    };
    addPicker(QStringLiteral("From"), m_from);
    addPicker(QStringLiteral("To"), m_to);
    column->addLayout(pickers);

    auto* foot = new QHBoxLayout;
    auto* note = new QLabel(QStringLiteral("Counts are kept for 30 days."));
    note->setFont(Fonts::system(11.5));
    setLabelColor(note, m_theme.color(Theme::secondary));
    foot->addWidget(note);
    foot->addStretch(1);
    foot->addWidget(m_cancel);
    foot->addWidget(m_show);
    column->addLayout(foot);

    connect(m_cancel, &QAbstractButton::clicked, this, &RangePickerPopup::cancel);
    connect(m_show, &QAbstractButton::clicked, this, &RangePickerPopup::apply);
    connect(m_from, &QCalendarWidget::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        m_state.pickStart(calendarDay(m_from->selectedDate()));
        syncCalendars();
    });
    connect(m_to, &QCalendarWidget::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        m_state.pickEnd(calendarDay(m_to->selectedDate()));
        syncCalendars();
    });
    syncCalendars();
    // A calendar keeps Return for itself once a day is clicked; the
    // popover's keys come first wherever the keyboard is.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void RangePickerPopup::setTranslucent(bool translucent)
{
    m_translucent = translucent;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    m_shadowRoom = translucent ? shadowRoom : QMargins();
    layout()->setContentsMargins(QMargins(padding, padding, padding, padding) + m_shadowRoom);
    if (translucent)
        clearMask();
    update();
}

QRectF RangePickerPopup::cardRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(m_shadowRoom));
}

void RangePickerPopup::styleCalendar(QCalendarWidget* calendar)
{
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    calendar->setFont(Fonts::system(12));
    QPalette palette = calendar->palette();
    const QColor card = m_theme.color(Theme::card);
    palette.setColor(QPalette::Window, card);
    palette.setColor(QPalette::Base, card);
    palette.setColor(QPalette::AlternateBase, card);
    palette.setColor(QPalette::Button, card);
    palette.setColor(QPalette::Text, m_theme.color(Theme::ink));
    palette.setColor(QPalette::WindowText, m_theme.color(Theme::ink));
    palette.setColor(QPalette::ButtonText, m_theme.color(Theme::ink));
    palette.setColor(QPalette::Highlight, m_theme.color(m_theme.accentColors().base));
    palette.setColor(QPalette::HighlightedText, m_theme.color(Theme::white));
    palette.setColor(QPalette::Disabled, QPalette::Text, m_theme.color(Theme::faint));
    calendar->setPalette(palette);
    QTextCharFormat weekend;
    weekend.setForeground(m_theme.color(Theme::ink));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat header;
    header.setForeground(m_theme.color(Theme::tertiary));
    calendar->setHeaderTextFormat(header);

    // The month bar: the card's colour, the month and year in ink, plain
    // chevrons to page through the months.
    if (auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        // The calendar paints this bar in the highlight colour whatever its
        // palette says; a style sheet is what it heeds.
        bar->setStyleSheet(QStringLiteral("#qt_calendar_navigationbar { background-color: %1; }"
                                          "QToolButton { color: %2; background: transparent; border: none; "
                                          "padding: 2px 4px; }"
                                          "QToolButton::menu-indicator { image: none; width: 0px; }")
                               .arg(card.name(QColor::HexRgb), m_theme.color(Theme::ink).name(QColor::HexRgb)));
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            button->setFont(Fonts::system(13, QFont::DemiBold));
    }
    const QPixmap next = Symbols::pixmap("chevron.right", 11, m_theme.color(Theme::secondary), QFont::DemiBold, 2.0);
    if (auto* button = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        button->setIcon(QIcon(next));
    if (auto* button = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        button->setIcon(QIcon(next.transformed(QTransform().scale(-1, 1))));
}

void RangePickerPopup::syncCalendars()
{
    m_syncing = true;
    const Calendar& calendar = m_state.calendar();
    const auto bound = [this](QCalendarWidget* picker, const QDate& first, const QDate& last, const QDate& selected) {
        picker->setDateRange(first, last);
        picker->setSelectedDate(selected);
        // Days that cannot be picked look it: the calendar itself draws
        // them like any other.
        picker->setDateTextFormat(QDate(), QTextCharFormat());
        QTextCharFormat off;
        off.setForeground(m_theme.color(Theme::faint));
        for (int day = 1; day <= 42; ++day) {
            picker->setDateTextFormat(first.addDays(-day), off);
            picker->setDateTextFormat(last.addDays(day), off);
        }
    };
    bound(m_from, qDate(calendar.day(m_state.startMinimum())), qDate(calendar.day(m_state.startMaximum())),
        qDate(calendar.day(m_state.start())));
    bound(m_to, qDate(calendar.day(m_state.endMinimum())), qDate(calendar.day(m_state.endMaximum())),
        qDate(calendar.day(m_state.end())));
    m_syncing = false;
}

void RangePickerPopup::popUnder(QWidget* anchor)
{
    setTranslucent(anchor->window()->testAttribute(Qt::WA_TranslucentBackground));
    adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    QRect frame(QPoint(below.x() - width() / 2, below.y() + 6 - m_shadowRoom.top()), size());
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
    }
    move(frame.topLeft());
    QWidget::show();
    m_show->setFocus();
}

void RangePickerPopup::cancel()
{
    close();
}

void RangePickerPopup::apply()
{
    emit applied(m_state.range());
    close();
}

bool RangePickerPopup::takeKey(const QKeyEvent& event)
{
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Escape:
        cancel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        apply();
        return true;
    default:
        return false;
    }
}

bool RangePickerPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The calendar's year field and month menu finish their own editing.
    for (auto* widget = qobject_cast<QWidget*>(watched); widget && widget != this; widget = widget->parentWidget()) {
        if (widget->isWindow() || qobject_cast<QAbstractSpinBox*>(widget))
            return QWidget::eventFilter(watched, event);
    }
    return takeKey(*static_cast<QKeyEvent*>(event)) || QWidget::eventFilter(watched, event);
}

void RangePickerPopup::keyPressEvent(QKeyEvent* event)
{
    if (!takeKey(*event))
        QWidget::keyPressEvent(event);
}

void RangePickerPopup::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit closed();
}

void RangePickerPopup::mousePressEvent(QMouseEvent* event)
{
    // The shadow around the card is outside the popover for the user.
    if (!cardRect().contains(event->position())) {
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RangePickerPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const QColor fill = m_theme.color(Theme::card);
    if (m_translucent) {
        paintShadow(painter, card, cornerRadius, shadowOpacity, shadowRadius, shadowDrop);
    } else {
        // The window is cut to the card, a pixel at a time: what the cut
        // leaves of the corners is the card's own colour.
        painter.fillRect(rect(), fill);
    }
    paintCard(painter, card, cornerRadius, fill, m_theme.color(Theme::hairline));
}

void RangePickerPopup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_translucent)
        return;
    QPainterPath shape;
    shape.addRoundedRect(cardRect(), cornerRadius, cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace quarn
