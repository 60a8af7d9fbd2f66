#include "platform/linux/PlistDefaults.h"

#include "platform/FileIO.h"

#include <QFile>

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace quarn {

namespace {

// The library's property-list format holds at most 4 GiB; settings stay far
// below this, so anything larger is not a settings file.
constexpr qint64 largestFile = 64 * 1024 * 1024;

struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, PlistFree>;

std::optional<DefaultsValue> fromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return DefaultsValue(value != 0);
    }
    case PLIST_UINT: {
        // Negative integers come back as their two's complement.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return DefaultsValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return DefaultsValue(value);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return DefaultsValue(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return DefaultsValue(dateFromSeconds2001(seconds + microseconds / 1e6));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        return DefaultsValue(bytes ? DefaultsValue::Data(begin, begin + length) : DefaultsValue::Data());
    }
    case PLIST_ARRAY: {
        DefaultsValue::List items;
        const auto size = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < size; ++i) {
            if (auto item = fromNode(plist_array_get_item(node, i)))
                items.push_back(std::move(*item));
        }
        return DefaultsValue(std::move(items));
    }
    case PLIST_DICT: {
        DefaultsValue::Dictionary entries;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (true) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            if (auto value = fromNode(item); value && key)
                entries.insert_or_assign(key, std::move(*value));
            std::free(key);
        }
        std::free(iterator);
        return DefaultsValue(std::move(entries));
    }
    default:
        // Keyed-archiver identifiers and the like are not settings.
        return std::nullopt;
    }
}

plist_t toNode(const DefaultsValue& value)
{
    switch (value.kind()) {
    case DefaultsValue::Kind::flag:
        return plist_new_bool(*value.asFlag() ? 1 : 0);
    case DefaultsValue::Kind::integer:
        return plist_new_uint(static_cast<std::uint64_t>(*value.asInteger()));
    case DefaultsValue::Kind::floating:
        return plist_new_real(*value.asNumber());
    case DefaultsValue::Kind::text:
        return plist_new_string(value.asText()->c_str());
    case DefaultsValue::Kind::date: {
        // The format keeps whole seconds since 2001 in 32 bits.
        const double since2001 = secondsSince2001(*value.asDate());
        double whole = std::floor(since2001);
        double fraction = since2001 - whole;
        constexpr double lowest = std::numeric_limits<std::int32_t>::min();
        constexpr double highest = std::numeric_limits<std::int32_t>::max();
        if (whole < lowest || whole > highest || std::isnan(whole)) {
            whole = std::isnan(whole) ? 0 : std::clamp(whole, lowest, highest);
            fraction = 0;
        }
        return plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>(fraction * 1e6));
    }
    case DefaultsValue::Kind::data: {
        const auto bytes = *value.asData();
        return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    case DefaultsValue::Kind::list: {
        plist_t array = plist_new_array();
        const auto items = *value.asList();
        for (const auto& item : items)
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case DefaultsValue::Kind::dictionary: {
        plist_t dictionary = plist_new_dict();
        const auto entries = *value.asDictionary();
        for (const auto& [key, item] : entries)
            plist_dict_set_item(dictionary, key.c_str(), toNode(item));
        return dictionary;
    }
    }
    return plist_new_string("");
}

UserDefaults::Dictionary readFile(const std::filesystem::path& path)
{
    QFile file(FileIO::qPath(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestFile)
        return {};
    const QByteArray bytes = file.read(largestFile + 1);
    if (bytes.isEmpty() || bytes.size() > largestFile)
        return {};
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<std::uint32_t>(bytes.size()), &root);
    const Node owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return {};
    auto values = fromNode(root);
    return values ? *values->asDictionary() : UserDefaults::Dictionary();
}

} // namespace

PlistDefaults::PlistDefaults(const std::string& bundleID, const std::filesystem::path& home)
    : m_path(filePath(bundleID, home))
{
    load(readFile(m_path));
}

std::filesystem::path PlistDefaults::filePath(const std::string& bundleID, const std::filesystem::path& home)
{
    return home / "Library" / "Preferences" / (bundleID + ".plist");
}

void PlistDefaults::save(const Dictionary& values)
{
    const Node root(toNode(DefaultsValue(values)));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml)
        return;
    const QByteArray bytes(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);

    // A failed write leaves the old file whole; the values stay in memory and
    // the next change tries again.
    FileIO::writeAtomically(m_path, bytes, {.makeFolder = true});
}

} // namespace quarn
