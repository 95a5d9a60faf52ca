#include "tests/wayland/support/accessibility.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace pelmorand::wayland_e2e {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

// An accessible's reference on the bus: its service and object path, D-Bus type (so).
struct Reference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& out, const Reference& r) {
    out.beginStructure();
    out << r.service << r.path;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Reference& r) {
    in.beginStructure();
    in >> r.service >> r.path;
    in.endStructure();
    return in;
}

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace
}  // namespace pelmorand::wayland_e2e

Q_DECLARE_METATYPE(pelmorand::wayland_e2e::Reference)

namespace pelmorand::wayland_e2e {

void switch_accessibility_on() {
    QDBusMessage set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                      "org.freedesktop.DBus.Properties", "Set");
    set.setArguments({QString("org.a11y.Status"), QString("IsEnabled"),
                      QVariant::fromValue(QDBusVariant(true))});
    QDBusConnection::sessionBus().call(set, QDBus::Block, 10000);
}

namespace {

QDBusConnection connect_accessibility_bus() {
    QDBusInterface launcher("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                            QDBusConnection::sessionBus());
    const QDBusReply<QString> address = launcher.call("GetAddress");
    if (!address.isValid()) {
        throw std::runtime_error("no accessibility bus: " + address.error().message().toStdString());
    }
    static std::atomic<int> connections{0};
    const QString name = QString("pelmorand-a11y-%1").arg(++connections);
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), name);
    if (!bus.isConnected()) {
        throw std::runtime_error("cannot connect to the accessibility bus");
    }
    return bus;
}

}  // namespace

AccessibleTree::AccessibleTree() : bus_(connect_accessibility_bus()) {
    qDBusRegisterMetaType<Reference>();
    qDBusRegisterMetaType<QList<Reference>>();
}

AccessibleTree::~AccessibleTree() {
    QDBusConnection::disconnectFromBus(bus_.name());
}

std::vector<AccessibleTree::Node> AccessibleTree::applications() {
    return children(Node{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"});
}

std::vector<AccessibleTree::Node> AccessibleTree::children(const Node& node) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(node.service, node.path, kAccessible, "GetChildren");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    std::vector<Node> nodes;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return nodes;
    }
    const QList<Reference> references =
        qdbus_cast<QList<Reference>>(reply.arguments().first().value<QDBusArgument>());
    for (const Reference& r : references) {
        nodes.push_back(Node{r.service, r.path.path()});
    }
    return nodes;
}

std::string AccessibleTree::name(const Node& node) { return text_property(node, "Name"); }

std::string AccessibleTree::description(const Node& node) {
    return text_property(node, "Description");
}

std::string AccessibleTree::text_property(const Node& node, const char* property) {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path,
                                                       "org.freedesktop.DBus.Properties", "Get");
    call.setArguments({QString(kAccessible), QString(property)});
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return "";
    }
    return reply.arguments().first().value<QDBusVariant>().variant().toString().toStdString();
}

std::string AccessibleTree::role(const Node& node) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(node.service, node.path, kAccessible, "GetRoleName");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return "";
    }
    return reply.arguments().first().toString().toStdString();
}

std::optional<AccessibleTree::Node> AccessibleTree::application(const std::string& wanted) {
    for (const Node& app : applications()) {
        if (lower(name(app)).find(lower(wanted)) != std::string::npos) {
            return app;
        }
    }
    return std::nullopt;
}

std::optional<AccessibleTree::Node> AccessibleTree::find(const Node& root, const std::string& role_wanted,
                                                         const std::string& name_part, int depth) {
    if ((role_wanted.empty() || role(root) == role_wanted) &&
        name(root).find(name_part) != std::string::npos) {
        return root;
    }
    if (depth <= 0) {
        return std::nullopt;
    }
    for (const Node& child : children(root)) {
        if (auto found = find(child, role_wanted, name_part, depth - 1)) {
            return found;
        }
    }
    return std::nullopt;
}

std::vector<std::string> AccessibleTree::names_under(const Node& root, int depth) {
    std::vector<std::string> names;
    const std::string own = name(root);
    if (!own.empty()) {
        names.push_back(own);
    }
    if (depth > 0) {
        for (const Node& child : children(root)) {
            for (std::string& n : names_under(child, depth - 1)) {
                names.push_back(std::move(n));
            }
        }
    }
    return names;
}

std::vector<AccessibleTree::Node> AccessibleTree::find_all(const Node& root,
                                                           const std::vector<std::string>& roles,
                                                           const std::string& name_part,
                                                           int depth) {
    std::vector<Node> found;
    const std::string own_role = role(root);
    if ((roles.empty() || std::find(roles.begin(), roles.end(), own_role) != roles.end()) &&
        lower(name(root)).find(lower(name_part)) != std::string::npos) {
        found.push_back(root);
    }
    if (depth > 0) {
        for (const Node& child : children(root)) {
            for (Node& n : find_all(child, roles, name_part, depth - 1)) {
                found.push_back(std::move(n));
            }
        }
    }
    return found;
}

std::vector<std::string> AccessibleTree::actions(const Node& node) {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path,
                                                       "org.freedesktop.DBus.Properties", "Get");
    call.setArguments({QString("org.a11y.atspi.Action"), QString("NActions")});
    const QDBusMessage count = bus_.call(call, QDBus::Block, 5000);
    std::vector<std::string> names;
    if (count.type() != QDBusMessage::ReplyMessage || count.arguments().isEmpty()) {
        return names;
    }
    const int n = count.arguments().first().value<QDBusVariant>().variant().toInt();
    for (int i = 0; i < n && i < 32; ++i) {
        QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path,
                                                          "org.a11y.atspi.Action", "GetName");
        get.setArguments({i});
        const QDBusMessage reply = bus_.call(get, QDBus::Block, 5000);
        names.push_back(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                            ? reply.arguments().first().toString().toStdString()
                            : std::string());
    }
    return names;
}

bool AccessibleTree::run_action(const Node& node, const std::string& action) {
    const std::vector<std::string> names = actions(node);
    const auto it = std::find(names.begin(), names.end(), action);
    if (it == names.end()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path,
                                                       "org.a11y.atspi.Action", "DoAction");
    call.setArguments({static_cast<int>(it - names.begin())});
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

bool AccessibleTree::has_state(const Node& node, State state) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(node.service, node.path, kAccessible, "GetState");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // Two 32-bit words of state bits (au), the first holding states 0..31.
    const QVariant value = reply.arguments().first();
    const QList<uint> words = value.canConvert<QDBusArgument>()
                                  ? qdbus_cast<QList<uint>>(value.value<QDBusArgument>())
                                  : value.value<QList<uint>>();
    const int bit = static_cast<int>(state);
    return words.size() > bit / 32 && (words[bit / 32] >> (bit % 32) & 1U) != 0;
}

bool AccessibleTree::press(const Node& node) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(node.service, node.path, "org.a11y.atspi.Action", "DoAction");
    call.setArguments({0});
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

}  // namespace pelmorand::wayland_e2e
