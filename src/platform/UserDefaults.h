#pragma once

// The user's settings: a store of property-list values by key, with
// registered answers for keys never set, and a signal on every change so
// that whatever shows a setting can follow it.

#include "core/Date.h"

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace quarn {

// One value a property list can hold. Reading a value as a type it does not
// hold gives none, so a stored number is never mistaken for a flag or a text.
class DefaultsValue {
public:
    using Data = std::vector<std::uint8_t>;
    using List = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue>;

    enum class Kind { flag, integer, floating, text, date, data, list, dictionary };

    DefaultsValue(bool value)
        : m_value(value)
    {
    }
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) DefaultsValue(T value)
        : m_value(static_cast<std::int64_t>(value))
    {
    }
    DefaultsValue(double value)
        : m_value(value)
    {
    }
    DefaultsValue(std::string value)
        : m_value(std::move(value))
    {
    }
    DefaultsValue(std::string_view value)
        : m_value(std::string(value))
    {
    }
    DefaultsValue(const char* value)
        : m_value(std::string(value))
    {
    }
    DefaultsValue(Date value)
        : m_value(value)
    {
    }
    DefaultsValue(Data value)
        : m_value(std::move(value))
    {
    }
    DefaultsValue(List value)
        : m_value(std::move(value))
    {
    }
    DefaultsValue(Dictionary value)
        : m_value(std::move(value))
    {
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }

    std::optional<bool> asFlag() const;
    std::optional<std::int64_t> asInteger() const;
    // A floating-point value, or an integer as floating point: both are numbers.
    std::optional<double> asNumber() const;
    std::optional<std::string> asText() const;
    std::optional<Date> asDate() const;
    std::optional<Data> asData() const;
    std::optional<List> asList() const;
    std::optional<Dictionary> asDictionary() const;

    // The value as the platform's objects describe themselves in a report:
    // texts as they are, a flag as 1 or 0, numbers in the shortest form that
    // reads back the same.
    std::string description() const;

    bool operator==(const DefaultsValue&) const = default;

private:
    std::variant<bool, std::int64_t, double, std::string, Date, Data, List, Dictionary> m_value;
};

// The store. Lives on the main thread. What it holds is written through at
// once by the concrete store; registered values answer for keys that hold
// nothing and are never saved.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    using Dictionary = DefaultsValue::Dictionary;

    // The stored object, else the registered one, else none.
    std::optional<DefaultsValue> object(const std::string& key) const;

    // Reads that convert between types as the platform's store does:
    // a flag from a flag or a number (non-zero is true); an integer from a
    // number (a fraction is dropped) or a flag; a floating-point number from
    // a number or a flag; a text from a text or a number (its description).
    // Anything else, or nothing, gives false, 0 or none.
    bool flag(const std::string& key) const;
    std::int64_t integer(const std::string& key) const;
    double floating(const std::string& key) const;
    std::optional<std::string> text(const std::string& key) const;

    void set(const std::string& key, DefaultsValue value);
    void remove(const std::string& key);

    // Answers for keys that hold nothing; later registrations of a key win.
    void registerDefaults(const Dictionary& values);

    // Runs `action` after each change of `key` while `context` exists.
    QMetaObject::Connection observe(std::string key, const QObject* context, std::function<void()> action);

    // Runs `action` once the stored values are all in: at once, unless the
    // concrete store is still reading them (a file too large to hold up the
    // start).
    void whenLoaded(std::function<void()> action);

signals:
    // A key's value changed: set to another value, removed, or a new
    // registered value for a key that holds nothing.
    void changed(const std::string& key);

protected:
    UserDefaults() = default;

    // Replaces what is held without saving or announcing: loading at start.
    void load(Dictionary values) { m_values = std::move(values); }
    // The store holds what it could read at once and reads the rest later:
    // lateLoad() brings it in.
    void loadLater() { m_loading = true; }
    // Adds `values` read late under what was set meanwhile, saves what is
    // held then, announces each key whose value changed, and runs what
    // waited for the values.
    void lateLoad(Dictionary values);
    // Saves everything held; called after every change.
    virtual void save(const Dictionary& values) = 0;

private:
    Dictionary m_values;
    Dictionary m_registered;
    bool m_loading = false;
    std::vector<std::function<void()>> m_whenLoaded;
};

} // namespace quarn
