#include "ui/pages/TwoColumns.h"

#include "ui/settings/SettingsChrome.h"

#include <QLayout>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <utility>

namespace quarn {

namespace {

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

int heightAt(QLayoutItem* item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// Places the two columns as TwoColumnsGeometry says for the layout's width.
class ColumnsLayout : public QLayout {
public:
    using Geometry = std::function<TwoColumnsGeometry(double width)>;

    ColumnsLayout(QWidget* parent, Geometry geometry)
        : QLayout(parent)
        , m_geometry(std::move(geometry))
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~ColumnsLayout() override
    {
        delete m_left;
        delete m_right;
    }

    void addItem(QLayoutItem* item) override
    {
        if (!m_left)
            m_left = item;
        else if (!m_right)
            m_right = item;
        else
            delete item;
    }
    int count() const override { return (m_left ? 1 : 0) + (m_right ? 1 : 0); }
    QLayoutItem* itemAt(int index) const override
    {
        if (index == 0)
            return m_left ? m_left : m_right;
        return index == 1 && m_left ? m_right : nullptr;
    }
    QLayoutItem* takeAt(int index) override
    {
        QLayoutItem* item = itemAt(index);
        if (item == m_left)
            m_left = nullptr;
        else if (item == m_right)
            m_right = nullptr;
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

    QSize sizeHint() const override
    {
        const int width = points(TwoColumnsGeometry::maxWidth);
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSize() const override { return QSize(points(2.0 * TwoColumnsGeometry::side), 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (!m_left || !m_right)
            return 0;
        const TwoColumnsGeometry geometry = m_geometry(width);
        int content = 0;
        if (geometry.sideBySide) {
            content = std::max(heightAt(m_left, points(geometry.leftWidth)),
                heightAt(m_right, points(TwoColumnsGeometry::rightWidth)));
        } else {
            content = heightAt(m_left, points(geometry.width)) + points(TwoColumnsGeometry::spacing)
                + heightAt(m_right, points(geometry.width));
        }
        return content + points(TwoColumnsGeometry::top) + points(TwoColumnsGeometry::bottom);
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_left || !m_right)
            return;
        const TwoColumnsGeometry geometry = m_geometry(rect.width());
        const int top = rect.top() + points(TwoColumnsGeometry::top);
        if (geometry.sideBySide) {
            const int leftWidth = points(geometry.leftWidth);
            const int rightWidth = points(TwoColumnsGeometry::rightWidth);
            m_left->setGeometry(
                QRect(rect.left() + points(geometry.leftX), top, leftWidth, heightAt(m_left, leftWidth)));
            m_right->setGeometry(
                QRect(rect.left() + points(geometry.rightX), top, rightWidth, heightAt(m_right, rightWidth)));
            return;
        }
        const int width = points(geometry.width);
        QLayoutItem* first = geometry.rightFirst ? m_right : m_left;
        QLayoutItem* second = geometry.rightFirst ? m_left : m_right;
        const int firstHeight = heightAt(first, width);
        first->setGeometry(QRect(rect.left() + points(geometry.left), top, width, firstHeight));
        second->setGeometry(QRect(rect.left() + points(geometry.left),
            top + firstHeight + points(TwoColumnsGeometry::spacing), width, heightAt(second, width)));
    }

private:
    Geometry m_geometry;
    QLayoutItem* m_left = nullptr;
    QLayoutItem* m_right = nullptr;
};

QVBoxLayout* columnLayout(QWidget* column)
{
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(points(TwoColumnsGeometry::spacing));
    return layout;
}

} // namespace

TwoColumns::TwoColumns(WindowEnvironment* environment, bool rightFirst, QWidget* parent)
    : QScrollArea(parent)
    , m_environment(environment)
    , m_rightFirst(rightFirst)
    , m_left(new QWidget)
    , m_right(new QWidget)
    , m_leftLayout(columnLayout(m_left))
    , m_rightLayout(columnLayout(m_right))
{
    // Not a stop of Tab's: Tab goes to the controls inside, and scrolls to them.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    auto* body = new QWidget;
    auto* layout = new ColumnsLayout(
        body, [this](double width) { return TwoColumnsGeometry::of(width, windowLayout(), m_rightFirst); });
    layout->addWidget(m_left);
    layout->addWidget(m_right);
    setWidget(body);
    // Taking the widget made it paint a background of its own.
    body->setAutoFillBackground(false);

    if (environment) {
        connect(environment, &WindowEnvironment::layoutChanged, this, [layout, body] {
            layout->invalidate();
            body->updateGeometry();
        });
    }
}

void TwoColumns::addLeft(QWidget* widget)
{
    m_leftLayout->addWidget(widget);
}

void TwoColumns::addRight(QWidget* widget)
{
    m_rightLayout->addWidget(widget);
}

WindowLayout TwoColumns::windowLayout() const
{
    return WindowEnvironment::layoutOf(m_environment);
}

TwoColumnsGeometry TwoColumns::geometryNow() const
{
    return TwoColumnsGeometry::of(widget()->width(), windowLayout(), m_rightFirst);
}

} // namespace quarn
