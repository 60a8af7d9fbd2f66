#include "platform/linux/dbus/StatusNotifierItem.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QImage>

#include <algorithm>
#include <atomic>

#include <unistd.h>

// The structures of the two interfaces, as the bus carries them.
namespace quarn::sni {

// One picture of the icon: width, height and its pixels as ARGB32 in
// network byte order.
struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using Pixmaps = QList<Pixmap>;

struct ToolTip {
    QString iconName;
    Pixmaps pixmaps;
    QString title;
    QString text;
};

// A menu item with its properties and, for the root, its children.
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

struct ItemProperties {
    int id = 0;
    QVariantMap properties;
};
using ItemPropertiesList = QList<ItemProperties>;

struct RemovedProperties {
    int id = 0;
    QStringList names;
};
using RemovedPropertiesList = QList<RemovedProperties>;

QDBusArgument& operator<<(QDBusArgument& argument, const Pixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Pixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ToolTip& tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ToolTip& tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const MenuLayout& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const MenuLayout& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MenuLayout& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        MenuLayout read;
        child.variant().value<QDBusArgument>() >> read;
        item.children.append(read);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ItemProperties& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ItemProperties& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const RemovedProperties& item)
{
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RemovedProperties& item)
{
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

} // namespace quarn::sni

Q_DECLARE_METATYPE(quarn::sni::RemovedProperties)
Q_DECLARE_METATYPE(quarn::sni::Pixmap)
Q_DECLARE_METATYPE(quarn::sni::ToolTip)
Q_DECLARE_METATYPE(quarn::sni::MenuLayout)
Q_DECLARE_METATYPE(quarn::sni::ItemProperties)

namespace quarn {

namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

const char* const itemIntrospection = R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
)xml";

const char* const menuIntrospection = R"xml(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/>
      <arg name="timestamp" type="u"/>
    </signal>
  </interface>
)xml";

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<sni::Pixmap>();
        qDBusRegisterMetaType<sni::Pixmaps>();
        qDBusRegisterMetaType<sni::ToolTip>();
        qDBusRegisterMetaType<sni::MenuLayout>();
        qDBusRegisterMetaType<sni::ItemProperties>();
        qDBusRegisterMetaType<sni::ItemPropertiesList>();
        qDBusRegisterMetaType<sni::RemovedProperties>();
        qDBusRegisterMetaType<sni::RemovedPropertiesList>();
        return true;
    }();
    (void)registered;
}

// A name of its own for each item the program makes: one made again soon
// after another went must not be taken for the one a host may still hold.
QString nextServiceName()
{
    static std::atomic<int> made = 0;
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++made);
}

sni::Pixmaps pixmapsOf(const QIcon& icon)
{
    sni::Pixmaps pixmaps;
    if (icon.isNull())
        return pixmaps;
    // Hosts pick the size nearest to the one they draw.
    for (const int size : {16, 22, 24, 32, 48}) {
        QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        if (image.isNull())
            continue;
        if (image.size() != QSize(size, size))
            image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmaps.append({image.width(), image.height(), StatusNotifierItem::argbBytes(image)});
    }
    return pixmaps;
}

// The ids of the menu: the root is 0, the items 1 and up in their order.
constexpr int rootId = 0;

// A label as dbusmenu reads it: an underscore marks the key of the item,
// so one that is part of the text is doubled.
QString menuLabel(const QString& title)
{
    QString label = title;
    return label.replace(QLatin1Char('_'), QStringLiteral("__"));
}

QVariantMap filtered(const QVariantMap& properties, const QStringList& names)
{
    if (names.isEmpty())
        return properties;
    QVariantMap kept;
    for (const QString& name : names) {
        if (const auto found = properties.find(name); found != properties.end())
            kept.insert(name, *found);
    }
    return kept;
}

QVariantMap menuItemProperties(const TrayIcon::MenuItem& item)
{
    if (item.isSeparator())
        return {{QStringLiteral("type"), QStringLiteral("separator")}};
    QVariantMap properties{{QStringLiteral("label"), menuLabel(item.title)}};
    if (!item.enabled)
        properties.insert(QStringLiteral("enabled"), false);
    return properties;
}

QVariantMap rootProperties()
{
    return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
}

// The integers of an array argument ("ai"), however the bus handed it over.
QList<int> integers(const QVariant& value)
{
    QList<int> numbers;
    if (value.canConvert<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        argument >> numbers;
        return numbers;
    }
    for (const QVariant& each : value.toList())
        numbers.append(each.toInt());
    return numbers;
}

} // namespace

class StatusNotifierItem::BusObject : public QDBusVirtualObject {
public:
    BusObject(StatusNotifierItem& owner, bool menu)
        : m_owner(owner)
        , m_menu(menu)
    {
    }

    QString introspect(const QString&) const override
    {
        return QString::fromLatin1(m_menu ? menuIntrospection : itemIntrospection);
    }

    // Introspection is left to the bus; everything else is the item's.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        return m_menu ? m_owner.handleMenuCall(message) : m_owner.handleItemCall(message);
    }

private:
    StatusNotifierItem& m_owner;
    bool m_menu;
};

QByteArray StatusNotifierItem::argbBytes(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QByteArray argb;
    argb.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            argb.append(char(qAlpha(pixel)));
            argb.append(char(qRed(pixel)));
            argb.append(char(qGreen(pixel)));
            argb.append(char(qBlue(pixel)));
        }
    }
    return argb;
}

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString title, QObject* parent)
    : TrayIcon(parent)
    , m_bus(std::move(bus))
    , m_title(std::move(title))
    , m_service(nextServiceName())
    , m_item(std::make_unique<BusObject>(*this, false))
    , m_menuObject(std::make_unique<BusObject>(*this, true))
{
    registerTypes();
    // Every watcher that takes the name is told of the item once: a panel
    // that starts again lists it again.
    m_watcher = new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& owner) {
            m_registerAgain.stop();
            m_registrationsAgain = 0;
            if (m_visible && !owner.isEmpty())
                registerWithWatcher();
        });
    m_bus.connect(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
        QStringLiteral("StatusNotifierItemUnregistered"), this, SLOT(onItemUnregistered(QString)));
    m_registerAgain.setSingleShot(true);
    m_registerAgain.setInterval(registerAgainMs);
    connect(&m_registerAgain, &QTimer::timeout, this, [this] {
        if (m_visible)
            registerWithWatcher();
    });
}

void StatusNotifierItem::onItemUnregistered(const QString& item)
{
    // Watchers name an item by its bus name, alone or followed by its path.
    if (!m_visible || (item != m_service && !item.startsWith(m_service + QLatin1Char('/'))))
        return;
    // GNOME's extension, switched off and on again quickly, can fail to take
    // an item it was given and drop it: it is given again, a few times at
    // most, each a moment later.
    if (m_registrationsAgain >= registerAgainAtMost || m_registerAgain.isActive())
        return;
    ++m_registrationsAgain;
    m_registerAgain.start();
}

StatusNotifierItem::~StatusNotifierItem()
{
    hide();
}

void StatusNotifierItem::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    if (visible)
        show();
    else
        hide();
}

void StatusNotifierItem::show()
{
    if (!m_bus.isConnected())
        return;
    m_visible = true;
    m_bus.registerVirtualObject(QString::fromLatin1(itemPath), m_item.get());
    m_bus.registerVirtualObject(QString::fromLatin1(menuPath), m_menuObject.get());
    m_bus.registerService(m_service);
    registerWithWatcher();
}

void StatusNotifierItem::hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    m_registerAgain.stop();
    // Hosts drop an item whose name goes.
    m_bus.unregisterService(m_service);
    m_bus.unregisterObject(QString::fromLatin1(itemPath));
    m_bus.unregisterObject(QString::fromLatin1(menuPath));
}

void StatusNotifierItem::registerWithWatcher()
{
    auto message = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
        watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    message << m_service;
    // The answer says nothing the item needs: a watcher that is not there
    // yet registers it when it comes.
    m_bus.send(message);
}

void StatusNotifierItem::emitItemSignal(const char* name, const QVariantList& arguments)
{
    if (!m_visible)
        return;
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(itemPath), itemInterface, QString::fromLatin1(name));
    signal.setArguments(arguments);
    m_bus.send(signal);
}

void StatusNotifierItem::setIcon(const QIcon& icon)
{
    m_icon = icon;
    emitItemSignal("NewIcon");
}

void StatusNotifierItem::setToolTip(const QString& text)
{
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    emitItemSignal("NewToolTip");
}

void StatusNotifierItem::setMenu(const std::vector<MenuItem>& items)
{
    if (items == m_menu)
        return;
    // The same lines with other texts: hosts take new properties of the
    // items they hold (GNOME's extension reads nothing else again).
    const bool sameLines = items.size() == m_menu.size()
        && std::equal(items.begin(), items.end(), m_menu.begin(),
            [](const MenuItem& a, const MenuItem& b) { return a.id == b.id; });
    sni::ItemPropertiesList changed;
    if (sameLines) {
        for (std::size_t index = 0; index < items.size(); ++index) {
            if (items[index] == m_menu[index])
                continue;
            QVariantMap properties = menuItemProperties(items[index]);
            if (!items[index].isSeparator())
                properties.insert(QStringLiteral("enabled"), items[index].enabled);
            changed.append({int(index) + 1, properties});
        }
    }
    m_menu = items;
    ++m_revision;
    if (!m_visible)
        return;
    if (sameLines) {
        auto signal = QDBusMessage::createSignal(
            QString::fromLatin1(menuPath), menuInterface, QStringLiteral("ItemsPropertiesUpdated"));
        signal << QVariant::fromValue(changed) << QVariant::fromValue(sni::RemovedPropertiesList());
        m_bus.send(signal);
        return;
    }
    auto signal
        = QDBusMessage::createSignal(QString::fromLatin1(menuPath), menuInterface, QStringLiteral("LayoutUpdated"));
    signal << m_revision << rootId;
    m_bus.send(signal);
}

QVariant StatusNotifierItem::itemProperty(const QString& name) const
{
    if (name == QLatin1String("Category"))
        return QStringLiteral("ApplicationStatus");
    if (name == QLatin1String("Id") || name == QLatin1String("Title"))
        return m_title;
    if (name == QLatin1String("Status"))
        return QStringLiteral("Active");
    if (name == QLatin1String("WindowId"))
        return 0;
    if (name == QLatin1String("IconThemePath") || name == QLatin1String("IconName")
        || name == QLatin1String("OverlayIconName") || name == QLatin1String("AttentionIconName")
        || name == QLatin1String("AttentionMovieName"))
        return QString();
    if (name == QLatin1String("IconPixmap"))
        return QVariant::fromValue(pixmapsOf(m_icon));
    if (name == QLatin1String("OverlayIconPixmap") || name == QLatin1String("AttentionIconPixmap"))
        return QVariant::fromValue(sni::Pixmaps());
    if (name == QLatin1String("ToolTip"))
        return QVariant::fromValue(sni::ToolTip{QString(), {}, m_toolTip, QString()});
    // Clicks are the program's to answer: the host calls Activate.
    if (name == QLatin1String("ItemIsMenu"))
        return false;
    if (name == QLatin1String("Menu"))
        return QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(menuPath)));
    return {};
}

QVariantMap StatusNotifierItem::itemProperties() const
{
    QVariantMap all;
    for (const char* name : {"Category", "Id", "Title", "Status", "WindowId", "IconThemePath", "IconName", "IconPixmap",
             "OverlayIconName", "OverlayIconPixmap", "AttentionIconName", "AttentionIconPixmap", "AttentionMovieName",
             "ToolTip", "ItemIsMenu", "Menu"})
        all.insert(QString::fromLatin1(name), itemProperty(QString::fromLatin1(name)));
    return all;
}

QVariant StatusNotifierItem::menuProperty(const QString& name) const
{
    if (name == QLatin1String("Version"))
        return 3u;
    if (name == QLatin1String("TextDirection"))
        return QStringLiteral("ltr");
    if (name == QLatin1String("Status"))
        return QStringLiteral("normal");
    if (name == QLatin1String("IconThemePath"))
        return QStringList();
    return {};
}

bool StatusNotifierItem::handleItemCall(const QDBusMessage& message)
{
    const QString& member = message.member();
    const QVariantList arguments = message.arguments();
    if (message.interface() == propertiesInterface) {
        if (member == QLatin1String("GetAll")) {
            m_bus.send(message.createReply(QVariant::fromValue(
                arguments.value(0).toString() == itemInterface ? itemProperties() : QVariantMap())));
            return true;
        }
        if (member == QLatin1String("Get")) {
            const QVariant value = arguments.value(0).toString() == itemInterface
                ? itemProperty(arguments.value(1).toString())
                : QVariant();
            if (!value.isValid()) {
                m_bus.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property")));
                return true;
            }
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        m_bus.send(
            message.createErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("The properties are read-only")));
        return true;
    }
    if (message.interface() != itemInterface && !message.interface().isEmpty())
        return false;
    const int x = arguments.value(0).toInt();
    const int y = arguments.value(1).toInt();
    if (member == QLatin1String("Activate"))
        click(Click::primary, x, y);
    else if (member == QLatin1String("ContextMenu"))
        click(Click::context, x, y);
    else if (member == QLatin1String("SecondaryActivate"))
        click(Click::secondary, x, y);
    else if (member != QLatin1String("Scroll"))
        return false;
    m_bus.send(message.createReply());
    return true;
}

void StatusNotifierItem::click(Click kind, int x, int y)
{
    const std::optional<QPoint> at = x == 0 && y == 0 ? std::nullopt : std::optional(QPoint(x, y));
    emit clicked(kind, at);
}

void StatusNotifierItem::menuEvent(int id, const QString& event)
{
    if (event != QLatin1String("clicked") || id < 1 || std::size_t(id) > m_menu.size())
        return;
    const MenuItem& item = m_menu[std::size_t(id - 1)];
    if (!item.isSeparator() && item.enabled)
        emit menuChosen(item.id);
}

bool StatusNotifierItem::handleMenuCall(const QDBusMessage& message)
{
    const QString& member = message.member();
    const QVariantList arguments = message.arguments();
    const auto known = [this](int id) { return id >= rootId && std::size_t(id) <= m_menu.size(); };
    const auto properties = [this](int id, const QStringList& names) {
        return filtered(id == rootId ? rootProperties() : menuItemProperties(m_menu[std::size_t(id - 1)]), names);
    };
    const auto noSuchItem = [&] {
        m_bus.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such menu item")));
        return true;
    };

    if (message.interface() == propertiesInterface) {
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            if (arguments.value(0).toString() == menuInterface) {
                for (const char* name : {"Version", "TextDirection", "Status", "IconThemePath"})
                    all.insert(QString::fromLatin1(name), menuProperty(QString::fromLatin1(name)));
            }
            m_bus.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        if (member == QLatin1String("Get")) {
            const QVariant value = arguments.value(0).toString() == menuInterface
                ? menuProperty(arguments.value(1).toString())
                : QVariant();
            if (!value.isValid()) {
                m_bus.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property")));
                return true;
            }
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        m_bus.send(
            message.createErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("The properties are read-only")));
        return true;
    }
    if (message.interface() != menuInterface && !message.interface().isEmpty())
        return false;

    if (member == QLatin1String("GetLayout")) {
        const int parent = arguments.value(0).toInt();
        const int depth = arguments.value(1).toInt();
        const QStringList names = arguments.value(2).toStringList();
        if (!known(parent))
            return noSuchItem();
        sni::MenuLayout layout{parent, properties(parent, names), {}};
        if (parent == rootId && depth != 0) {
            for (std::size_t index = 0; index < m_menu.size(); ++index) {
                const int id = int(index) + 1;
                layout.children.append({id, properties(id, names), {}});
            }
        }
        m_bus.send(message.createReply(QVariantList{QVariant::fromValue(m_revision), QVariant::fromValue(layout)}));
        return true;
    }
    if (member == QLatin1String("GetGroupProperties")) {
        const QStringList names = arguments.value(1).toStringList();
        sni::ItemPropertiesList list;
        QList<int> ids = integers(arguments.value(0));
        // None asked: all of them.
        if (ids.isEmpty()) {
            for (int id = rootId; std::size_t(id) <= m_menu.size(); ++id)
                ids.append(id);
        }
        for (const int id : std::as_const(ids)) {
            if (known(id))
                list.append({id, properties(id, names)});
        }
        m_bus.send(message.createReply(QVariant::fromValue(list)));
        return true;
    }
    if (member == QLatin1String("GetProperty")) {
        const int id = arguments.value(0).toInt();
        if (!known(id))
            return noSuchItem();
        const QVariantMap all = properties(id, {});
        m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(arguments.value(1).toString())))));
        return true;
    }
    if (member == QLatin1String("Event")) {
        const int id = arguments.value(0).toInt();
        if (!known(id))
            return noSuchItem();
        m_bus.send(message.createReply());
        menuEvent(id, arguments.value(1).toString());
        return true;
    }
    if (member == QLatin1String("EventGroup")) {
        QList<std::pair<int, QString>> events;
        if (arguments.value(0).canConvert<QDBusArgument>()) {
            const auto list = arguments.value(0).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                int id = 0;
                QString event;
                QDBusVariant data;
                uint timestamp = 0;
                list.beginStructure();
                list >> id >> event >> data >> timestamp;
                list.endStructure();
                events.append({id, event});
            }
            list.endArray();
        }
        QList<int> errors;
        for (const auto& [id, event] : std::as_const(events)) {
            if (!known(id))
                errors.append(id);
        }
        m_bus.send(message.createReply(QVariant::fromValue(errors)));
        for (const auto& [id, event] : std::as_const(events)) {
            if (known(id))
                menuEvent(id, event);
        }
        return true;
    }
    if (member == QLatin1String("AboutToShow")) {
        const int id = arguments.value(0).toInt();
        if (!known(id))
            return noSuchItem();
        // The menu is brought up to date now; a change is announced on its own.
        const unsigned before = m_revision;
        if (id == rootId)
            emit menuAboutToShow();
        m_bus.send(message.createReply(QVariant(m_revision != before)));
        return true;
    }
    if (member == QLatin1String("AboutToShowGroup")) {
        const QList<int> ids = integers(arguments.value(0));
        const unsigned before = m_revision;
        QList<int> errors;
        for (const int id : ids) {
            if (!known(id))
                errors.append(id);
            else if (id == rootId)
                emit menuAboutToShow();
        }
        QList<int> updated;
        if (m_revision != before)
            updated.append(rootId);
        m_bus.send(message.createReply(QVariantList{QVariant::fromValue(updated), QVariant::fromValue(errors)}));
        return true;
    }
    return false;
}

} // namespace quarn
