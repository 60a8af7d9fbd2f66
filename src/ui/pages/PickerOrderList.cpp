#include "ui/pages/PickerOrderList.h"

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/UserDefaults.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/PickerLists.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarn {

namespace {

constexpr double hiddenOpacity = 0.45;

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

Animation rowSpring()
{
    return Animation::spring(0.3, 0.86);
}

QString moveUpAction()
{
    return QStringLiteral("Move up");
}

QString moveDownAction()
{
    return QStringLiteral("Move down");
}

// The drag handle: three lines in the faint colour.
class Handle : public QWidget {
public:
    explicit Handle(Theme& theme)
        : m_theme(theme)
    {
        setFixedSize(10, points(Symbols::side(10)));
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = Symbols::side(10);
        QRectF box(0, 0, side, side);
        box.moveCenter(QRectF(rect()).center());
        Symbols::paint(painter, "line.3.horizontal", box, m_theme.color(Theme::faint), QFont::DemiBold);
    }

private:
    Theme& m_theme;
};

// The entry's name and, after a space, its sub text, on one line that ends
// in an ellipsis when it does not fit.
class EntryLine : public QWidget {
public:
    explicit EntryLine(Theme& theme)
        : m_theme(theme)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    void setTexts(QString name, QString sub)
    {
        m_name = std::move(name);
        m_sub = std::move(sub);
        update();
    }
    QString text() const { return m_name + QStringLiteral(" ") + m_sub; }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(nameFont());
        return QSize(points(metrics.horizontalAdvance(text())), points(metrics.height()));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetricsF nameMetrics(nameFont());
        const QFontMetricsF subMetrics(subFont());
        const QString name = nameMetrics.elidedText(m_name, Qt::ElideRight, width());
        painter.setFont(nameFont());
        painter.setPen(m_theme.color(Theme::ink));
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (name != m_name)
            return;
        const double start = nameMetrics.horizontalAdvance(m_name + QStringLiteral(" "));
        const QString sub = subMetrics.elidedText(m_sub, Qt::ElideRight, std::max(0.0, width() - start));
        painter.setFont(subFont());
        painter.setPen(m_theme.color(Theme::secondary));
        painter.drawText(QRectF(start, 0, width() - start, height()), Qt::AlignLeft | Qt::AlignVCenter, sub);
    }

private:
    static QFont nameFont() { return Fonts::system(13, QFont::DemiBold); }
    static QFont subFont() { return Fonts::system(13); }

    Theme& m_theme;
    QString m_name;
    QString m_sub;
};

// The rows' own space: as high as the rows, which it places itself.
class RowsArea : public QWidget {
public:
    explicit RowsArea(std::function<void()> resized)
        : m_resized(std::move(resized))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_resized(); }

private:
    std::function<void()> m_resized;
};

// Where the dragged row's shadow is drawn: the page's scrolling content
// (or the window), over the list, so that the list's card does not cut the
// shadow off at its edges.
QWidget* layerFor(QWidget* list)
{
    for (QWidget* widget = list; widget; widget = widget->parentWidget()) {
        QWidget* parent = widget->parentWidget();
        if (!parent)
            return widget;
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent)
            return widget;
    }
    return list;
}

// The soft shadow under the row being dragged. It lies over the list, the
// row's own shape left clear so that the row shows as if above it.
class DragShadow : public QWidget {
public:
    static constexpr int room = 16;

    DragShadow()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void follow(QWidget* row, QWidget* list)
    {
        QWidget* layer = layerFor(list);
        if (parentWidget() != layer)
            setParent(layer);
        const QRect place(row->mapTo(layer, QPoint(0, 0)), row->size());
        setGeometry(place.adjusted(-room, -room, room, room));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double ratio = devicePixelRatioF();
        QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        const QRectF row = QRectF(rect()).adjusted(room, room, -room, -room);
        const double corner = PickerOrderRow::cornerRadius;
        {
            QPainter shadow(&layer);
            shadow.setRenderHint(QPainter::Antialiasing);
            paintShadow(shadow, row, corner, 0.14, 8.0, 4.0);
            shadow.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            shadow.setPen(Qt::NoPen);
            shadow.setBrush(Qt::black);
            shadow.drawRoundedRect(row, corner, corner);
        }
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), layer);
    }
};

// The accessible face of a row: the entry's name, and the two moves.
class OrderRowAccessible : public QAccessibleWidget {
public:
    explicit OrderRowAccessible(PickerOrderRow* row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? row()->lineText() : QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {moveUpAction(), moveDownAction()}; }
    void doAction(const QString& name) override
    {
        const int index = row()->list().indexOf(row()->key());
        if (name == moveUpAction())
            row()->list().move(index, index - 1);
        else if (name == moveDownAction())
            row()->list().move(index, index + 1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PickerOrderRow* row() const { return static_cast<PickerOrderRow*>(widget()); }
};

QAccessibleInterface* orderRowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("quarn::PickerOrderRow") && object && object->isWidgetType())
        return new OrderRowAccessible(static_cast<PickerOrderRow*>(object));
    return nullptr;
}

} // namespace

// PickerOrderRow

PickerOrderRow::PickerOrderRow(Theme& theme, AppModel& model, PickerOrderList& list, const PickerEntryItem& item)
    : m_theme(theme)
    , m_list(list)
    , m_item(item)
    , m_handle(new Handle(theme))
    , m_badge(new QLabel)
    , m_tile(new AppTile(theme, model, item.entry.target.app, 20))
    , m_line(new EntryLine(theme))
    , m_switch(new QNSwitch(theme))
    , m_dim(new QGraphicsOpacityEffect(this))
    , m_place(theme.clock(), 0.0, this)
{
    static const bool installed = [] {
        QAccessible::installFactory(orderRowAccessible);
        return true;
    }();
    Q_UNUSED(installed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 8, 0);
    row->setSpacing(9);
    m_badge->setFixedWidth(14);
    m_badge->setAlignment(Qt::AlignCenter);
    row->addWidget(m_handle, 0, Qt::AlignVCenter);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    row->addWidget(m_line, 1, Qt::AlignVCenter);
    // The switch stands 4 further off the text than the row's spacing.
    auto* holder = new QWidget;
    auto* inset = new QHBoxLayout(holder);
    inset->setContentsMargins(4, 0, 0, 0);
    inset->addWidget(m_switch);
    m_switch->setCheckable(true);
    row->addWidget(holder, 0, Qt::AlignVCenter);
    new QNHoverRow(theme, this, cornerRadius);
    m_dim->setOpacity(hiddenOpacity);
    m_dim->setEnabled(false);
    setGraphicsEffect(m_dim);

    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_list.setShown(m_item.key, on); });
    connect(&m_theme, &Theme::changed, this, &PickerOrderRow::applyTheme);
    applyTheme();
}

void PickerOrderRow::setItem(const PickerEntryItem& item, const std::string& badge)
{
    m_item = item;
    m_tile->setId(item.entry.target.app);
    m_badge->setText(QString::fromStdString(badge));
    static_cast<EntryLine*>(m_line)->setTexts(
        QString::fromStdString(item.entry.name), QString::fromStdString(item.entry.sub));
    m_switch->setChecked(item.shown);
    m_switch->setAccessibleName((item.shown ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + lineText());
    m_dim->setEnabled(!item.shown);
}

QString PickerOrderRow::badgeText() const
{
    return m_badge->text();
}

QString PickerOrderRow::lineText() const
{
    return static_cast<EntryLine*>(m_line)->text();
}

double PickerOrderRow::opacity() const
{
    return m_dim->isEnabled() ? m_dim->opacity() : 1.0;
}

void PickerOrderRow::setDragged(bool dragged)
{
    if (dragged == m_dragged)
        return;
    m_dragged = dragged;
    update();
}

void PickerOrderRow::applyTheme()
{
    m_badge->setFont(Fonts::system(12, QFont::DemiBold));
    setLabelColor(m_badge, m_theme.color(Theme::tertiary));
    update();
}

void PickerOrderRow::paintEvent(QPaintEvent*)
{
    if (!m_dragged)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::card));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

void PickerOrderRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressAt = event->globalPosition();
    m_pressIndex = m_list.indexOf(m_item.key);
    m_dragging = false;
}

void PickerOrderRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->globalPosition() - *m_pressAt;
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < dragDistance)
        return;
    m_dragging = true;
    m_list.dragChanged(moved.y(), m_item.key, m_pressIndex);
}

void PickerOrderRow::mouseReleaseEvent(QMouseEvent*)
{
    const bool dragging = std::exchange(m_dragging, false);
    m_pressAt.reset();
    if (dragging)
        m_list.dragEnded(m_pressIndex);
}

// PickerOrderList

PickerOrderList::PickerOrderList(
    Theme& theme, AppModel& model, std::vector<PickerEntryItem> all, double rowHeight, QWidget* parent)
    : QNGroup(theme, padding, parent)
    , m_theme(theme)
    , m_model(model)
    , m_defaults(*model.platform().defaults)
    , m_state({}, rowHeight)
    , m_area(new RowsArea([this] { layRows(); }))
    , m_shadow(new DragShadow)
{
    addWidget(m_area);
    setAll(std::move(all));
}

PickerOrderList::~PickerOrderList()
{
    // It lies in another widget while a row is dragged.
    delete m_shadow;
}

PickerOrderRow* PickerOrderList::row(const std::string& key) const
{
    const auto found
        = std::find_if(m_rows.begin(), m_rows.end(), [&](PickerOrderRow* row) { return row->key() == key; });
    return found == m_rows.end() ? nullptr : *found;
}

int PickerOrderList::indexOf(const std::string& key) const
{
    const auto& all = m_state.all();
    const auto found
        = std::find_if(all.begin(), all.end(), [&](const PickerEntryItem& item) { return item.key == key; });
    return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

void PickerOrderList::setAll(std::vector<PickerEntryItem> all)
{
    m_state.setAll(std::move(all));
    std::vector<PickerOrderRow*> rows;
    for (const PickerEntryItem& item : m_state.all()) {
        PickerOrderRow* row = this->row(item.key);
        if (row) {
            m_rows.erase(std::find(m_rows.begin(), m_rows.end(), row));
        } else {
            row = new PickerOrderRow(m_theme, m_model, *this, item);
            row->setParent(m_area);
            row->place().jumpTo(static_cast<double>(rows.size()) * m_state.rowHeight());
            connect(&row->place(), &Animated::changed, this, &PickerOrderList::layRows);
            row->show();
        }
        row->setItem(item, m_state.badge(item.key));
        rows.push_back(row);
    }
    // Later: a row's own switch may be what led here.
    for (PickerOrderRow* gone : m_rows) {
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(rows);
    m_area->setFixedHeight(points(m_state.count() * m_state.rowHeight()));
    place(true);
}

void PickerOrderList::place(bool animate)
{
    const auto& drag = m_state.drag();
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        PickerOrderRow* row = m_rows[static_cast<std::size_t>(i)];
        const double target = i * m_state.rowHeight() + m_state.offset(i);
        const bool dragged = drag && drag->key == row->key();
        row->setDragged(dragged);
        // The dragged row follows the pointer; the others spring aside.
        if (dragged || !animate)
            row->place().jumpTo(target);
        else
            row->place().animateTo(target, rowSpring());
        if (dragged)
            row->raise();
    }
    layRows();
}

void PickerOrderList::layRows()
{
    const int height = points(m_state.rowHeight());
    QWidget* dragged = nullptr;
    for (PickerOrderRow* row : m_rows) {
        row->setGeometry(0, points(row->place().value()), m_area->width(), height);
        if (row->isDragged())
            dragged = row;
    }
    if (dragged)
        static_cast<DragShadow*>(m_shadow.data())->follow(dragged, this);
    else if (m_shadow)
        m_shadow->hide();
}

void PickerOrderList::dragChanged(double translation, const std::string& key, int index)
{
    m_state.dragChanged(translation, key, index);
    place(true);
}

void PickerOrderList::dragEnded(int index)
{
    const auto order = m_state.dragEnded(index);
    place(true);
    if (order)
        m_defaults.set(std::string(PickerKeys::order), *order);
}

void PickerOrderList::move(int from, int to)
{
    PickerLists::move(m_defaults, m_state.keys(), from, to);
}

void PickerOrderList::setShown(const std::string& key, bool shown)
{
    PickerLists::setShown(m_defaults, key, shown);
}

} // namespace quarn
