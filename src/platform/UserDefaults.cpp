#include "platform/UserDefaults.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

namespace quarn {

namespace {

template <typename T, typename V> std::optional<T> held(const V& value)
{
    if (const auto* found = std::get_if<T>(&value))
        return *found;
    return std::nullopt;
}

std::string describeNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string describeDate(Date date)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return buffer;
}

bool isPlainWord(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '.' || c == '/' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

std::string quoted(const std::string& text)
{
    if (isPlainWord(text))
        return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string indent(const std::string& text)
{
    std::string out = "    ";
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out += "    ";
    }
    return out;
}

} // namespace

std::optional<bool> DefaultsValue::asFlag() const
{
    return held<bool>(m_value);
}

std::optional<std::int64_t> DefaultsValue::asInteger() const
{
    return held<std::int64_t>(m_value);
}

std::optional<double> DefaultsValue::asNumber() const
{
    if (const auto integer = asInteger())
        return static_cast<double>(*integer);
    return held<double>(m_value);
}

std::optional<std::string> DefaultsValue::asText() const
{
    return held<std::string>(m_value);
}

std::optional<Date> DefaultsValue::asDate() const
{
    return held<Date>(m_value);
}

std::optional<DefaultsValue::Data> DefaultsValue::asData() const
{
    return held<Data>(m_value);
}

std::optional<DefaultsValue::List> DefaultsValue::asList() const
{
    return held<List>(m_value);
}

std::optional<DefaultsValue::Dictionary> DefaultsValue::asDictionary() const
{
    return held<Dictionary>(m_value);
}

std::string DefaultsValue::description() const
{
    switch (kind()) {
    case Kind::flag:
        return *asFlag() ? "1" : "0";
    case Kind::integer:
        return std::to_string(*asInteger());
    case Kind::floating:
        return describeNumber(std::get<double>(m_value));
    case Kind::text:
        return std::get<std::string>(m_value);
    case Kind::date:
        return describeDate(std::get<Date>(m_value));
    case Kind::data: {
        static constexpr char digits[] = "0123456789abcdef";
        const auto& bytes = std::get<Data>(m_value);
        std::string hex;
        for (const auto byte : bytes) {
            hex += digits[byte >> 4];
            hex += digits[byte & 0xf];
        }
        return "{length = " + std::to_string(bytes.size()) + ", bytes = 0x" + hex + "}";
    }
    case Kind::list: {
        const auto& items = std::get<List>(m_value);
        std::string out = "(";
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto text = items[i].kind() == Kind::text ? quoted(*items[i].asText()) : items[i].description();
            out += "\n" + indent(text) + (i + 1 < items.size() ? "," : "");
        }
        return out + "\n)";
    }
    case Kind::dictionary: {
        std::string out = "{";
        for (const auto& [key, item] : std::get<Dictionary>(m_value)) {
            const auto text = item.kind() == Kind::text ? quoted(*item.asText()) : item.description();
            out += "\n" + indent(quoted(key) + " = " + text + ";");
        }
        return out + "\n}";
    }
    }
    return {};
}

std::optional<DefaultsValue> UserDefaults::object(const std::string& key) const
{
    if (const auto found = m_values.find(key); found != m_values.end())
        return found->second;
    if (const auto found = m_registered.find(key); found != m_registered.end())
        return found->second;
    return std::nullopt;
}

bool UserDefaults::flag(const std::string& key) const
{
    const auto value = object(key);
    if (!value)
        return false;
    if (const auto flag = value->asFlag())
        return *flag;
    if (const auto number = value->asNumber())
        return *number != 0;
    return false;
}

std::int64_t UserDefaults::integer(const std::string& key) const
{
    const auto value = object(key);
    if (!value)
        return 0;
    if (const auto integer = value->asInteger())
        return *integer;
    if (const auto number = value->asNumber()) {
        // Out-of-range and not-a-number values would be undefined to convert.
        constexpr double limit = 9223372036854775807.0;
        if (std::isnan(*number))
            return 0;
        if (*number >= limit)
            return std::numeric_limits<std::int64_t>::max();
        if (*number <= -limit)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*number);
    }
    if (const auto flag = value->asFlag())
        return *flag ? 1 : 0;
    return 0;
}

double UserDefaults::floating(const std::string& key) const
{
    const auto value = object(key);
    if (!value)
        return 0;
    if (const auto number = value->asNumber())
        return *number;
    if (const auto flag = value->asFlag())
        return *flag ? 1 : 0;
    return 0;
}

std::optional<std::string> UserDefaults::text(const std::string& key) const
{
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    switch (value->kind()) {
    case DefaultsValue::Kind::text:
        return value->asText();
    case DefaultsValue::Kind::flag:
    case DefaultsValue::Kind::integer:
    case DefaultsValue::Kind::floating:
        return value->description();
    default:
        return std::nullopt;
    }
}

void UserDefaults::set(const std::string& key, DefaultsValue value)
{
    const auto found = m_values.find(key);
    if (found != m_values.end() && found->second == value)
        return;
    m_values.insert_or_assign(key, std::move(value));
    save(m_values);
    emit changed(key);
}

void UserDefaults::remove(const std::string& key)
{
    if (m_values.erase(key) == 0)
        return;
    save(m_values);
    emit changed(key);
}

void UserDefaults::registerDefaults(const Dictionary& values)
{
    std::vector<std::string> changedKeys;
    for (const auto& [key, value] : values) {
        const auto found = m_registered.find(key);
        if (found != m_registered.end() && found->second == value)
            continue;
        m_registered.insert_or_assign(key, value);
        if (!m_values.contains(key))
            changedKeys.push_back(key);
    }
    for (const auto& key : changedKeys)
        emit changed(key);
}

QMetaObject::Connection UserDefaults::observe(std::string key, const QObject* context, std::function<void()> action)
{
    return connect(this, &UserDefaults::changed, context,
        [key = std::move(key), action = std::move(action)](const std::string& changedKey) {
            if (changedKey == key)
                action();
        });
}

void UserDefaults::whenLoaded(std::function<void()> action)
{
    if (m_loading)
        m_whenLoaded.push_back(std::move(action));
    else
        action();
}

void UserDefaults::lateLoad(Dictionary values)
{
    std::vector<std::string> changedKeys;
    for (auto& [key, value] : values) {
        if (m_values.contains(key))
            continue;
        if (object(key) != value)
            changedKeys.push_back(key);
        m_values.emplace(key, std::move(value));
    }
    m_loading = false;
    save(m_values);
    for (const auto& key : changedKeys)
        emit changed(key);
    for (auto& action : std::exchange(m_whenLoaded, {}))
        action();
}

} // namespace quarn
