#pragma once

// What assistive technology sees of a widget that draws its items itself
// rather than making a widget for each: one interface per item, made when
// first asked for and kept while the widget's own interface lives.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <cstddef>
#include <vector>

namespace quarn {

// One drawn item of an Owner widget; it stays valid while the owner has an
// item at its index.
template <typename OwnerWidget> class DrawnItemAccessible : public QAccessibleInterface {
public:
    using Owner = OwnerWidget;

    DrawnItemAccessible(Owner* owner, int index)
        : m_owner(owner)
        , m_index(index)
    {
    }

    bool isValid() const override { return m_owner && m_index < itemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name && isValid() ? itemName() : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = itemFrame().toAlignedRect();
        return QRect(m_owner->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override { return {}; }

protected:
    // Asked only while the owner still exists.
    virtual int itemCount() const = 0;
    // Asked only while the item is valid.
    virtual QString itemName() const = 0;
    virtual QRectF itemFrame() const = 0;

    Owner* owner() const { return m_owner; }
    int index() const { return m_index; }

private:
    QPointer<Owner> m_owner;
    int m_index;
};

// The owner widget's own interface, with its items as children.
template <typename Item> class DrawnItemsAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    ~DrawnItemsAccessible() override
    {
        for (const QAccessible::Id id : m_children)
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (std::size_t(index) >= m_children.size())
            m_children.resize(std::size_t(index) + 1, 0);
        QAccessible::Id& id = m_children[std::size_t(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new Item(owner(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (m_children[i] && QAccessible::accessibleInterface(m_children[i]) == child)
                return int(i);
        }
        return -1;
    }

protected:
    typename Item::Owner* owner() const { return static_cast<typename Item::Owner*>(widget()); }

private:
    mutable std::vector<QAccessible::Id> m_children;
};

} // namespace quarn
