#include "desktop/linux/dbus_value_qt.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QStringList>

namespace pelmorand {
namespace {

DBusValue from_argument(const QDBusArgument& argument);

DBusValue container(std::string signature, std::vector<DBusValue> members) {
    return {std::move(signature), std::move(members)};
}

std::string signature_of(const QDBusArgument& argument) {
    return argument.currentSignature().toStdString();
}

// The elements of the array or dictionary `argument` stands at, each read by its own type.
DBusValue array_from(const QDBusArgument& argument) {
    std::string signature = signature_of(argument);
    std::vector<DBusValue> elements;
    if (argument.currentType() == QDBusArgument::MapType) {
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            DBusValue key = from_argument(argument);
            DBusValue value = from_argument(argument);
            std::string entry = "{" + key.signature + value.signature + "}";
            elements.push_back(container(std::move(entry), {std::move(key), std::move(value)}));
            argument.endMapEntry();
        }
        argument.endMap();
    } else {
        argument.beginArray();
        while (!argument.atEnd()) {
            elements.push_back(from_argument(argument));
        }
        argument.endArray();
    }
    return container(std::move(signature), std::move(elements));
}

// The element `argument` stands at, and moves past it.
DBusValue from_argument(const QDBusArgument& argument) {
    switch (argument.currentType()) {
        case QDBusArgument::StructureType: {
            std::string signature = signature_of(argument);
            std::vector<DBusValue> fields;
            argument.beginStructure();
            while (!argument.atEnd()) {
                fields.push_back(from_argument(argument));
            }
            argument.endStructure();
            return container(std::move(signature), std::move(fields));
        }
        case QDBusArgument::ArrayType:
        case QDBusArgument::MapType: return array_from(argument);
        case QDBusArgument::BasicType:
        case QDBusArgument::VariantType:
            // Qt reads a basic value or a variant by the type the message holds.
            return dbus_value_from_qt(argument.asVariant());
        default: return {};
    }
}

}  // namespace

DBusValue dbus_value_from_qt(const QVariant& value) {
    const int type = value.metaType().id();
    if (type == qMetaTypeId<QDBusArgument>()) {
        return from_argument(value.value<QDBusArgument>());
    }
    if (type == qMetaTypeId<QDBusVariant>()) {
        DBusValue inner = dbus_value_from_qt(value.value<QDBusVariant>().variant());
        return container("v", {std::move(inner)});
    }
    if (type == qMetaTypeId<QDBusObjectPath>()) {
        return {"o", value.value<QDBusObjectPath>().path().toStdString()};
    }
    if (type == qMetaTypeId<QDBusSignature>()) {
        return {"g", value.value<QDBusSignature>().signature().toStdString()};
    }
    if (type == qMetaTypeId<QDBusUnixFileDescriptor>()) {
        return {"h", int64_t{-1}};  // a descriptor is not data; none is kept
    }
    switch (type) {
        case QMetaType::Bool: return {"b", uint64_t{value.toBool()}};
        case QMetaType::UChar: return {"y", int64_t{value.value<uchar>()}};
        case QMetaType::Short: return {"n", int64_t{value.value<short>()}};
        case QMetaType::UShort: return {"q", uint64_t{value.value<ushort>()}};
        case QMetaType::Int: return {"i", int64_t{value.toInt()}};
        case QMetaType::UInt: return {"u", uint64_t{value.toUInt()}};
        case QMetaType::LongLong: return {"x", int64_t{value.toLongLong()}};
        case QMetaType::ULongLong: return {"t", uint64_t{value.toULongLong()}};
        case QMetaType::Double: return {"d", value.toDouble()};
        case QMetaType::QString: return {"s", value.toString().toStdString()};
        case QMetaType::QStringList: {
            std::vector<DBusValue> strings;
            for (const QString& text : value.toStringList()) {
                strings.push_back({"s", text.toStdString()});
            }
            return container("as", std::move(strings));
        }
        case QMetaType::QByteArray: {
            std::vector<DBusValue> bytes;
            for (const char byte : value.toByteArray()) {
                bytes.push_back({"y", int64_t{static_cast<unsigned char>(byte)}});
            }
            return container("ay", std::move(bytes));
        }
        case QMetaType::QVariantMap: {
            std::vector<DBusValue> entries;
            const QVariantMap map = value.toMap();
            for (auto entry = map.begin(); entry != map.end(); ++entry) {
                DBusValue inner = dbus_value_from_qt(entry.value());
                entries.push_back(container("{sv}", {DBusValue{"s", entry.key().toStdString()},
                                                     container("v", {std::move(inner)})}));
            }
            return container("a{sv}", std::move(entries));
        }
        default: return {};
    }
}

DBusDict dbus_dict_from_qt(const QVariantMap& map) {
    DBusDict dict;
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        dict[entry.key().toStdString()] = dbus_value_from_qt(entry.value());
    }
    return dict;
}

}  // namespace pelmorand
