/*
 * Reads typed values out of user defaults and gives the text each preference choice shows. Each
 * reader fetches the stored object by key and converts it, falling back when the key is absent or
 * the value is of another type. Each label method switches on the choice's value and returns empty
 * text for a value outside its cases; the icon and trigger choices are instead looked up by their
 * raw names in tables built once.
 */
#include "app/Preferences.h"

#include "platform/UserDefaults.h"

namespace quarn {

namespace preferences {

std::optional<std::string> storedText(const UserDefaults& defaults, std::string_view key)
{
    // Absent key, or a value asText() cannot read as text, both give none.
    const auto value = defaults.object(std::string(key));
    return value ? value->asText() : std::nullopt;
}

} // namespace preferences

bool switchOn(const UserDefaults& defaults, std::string_view key)
{
    const auto value = defaults.object(std::string(key));
    // Defaults to on: only a stored value whose flag reading equals false switches it off, so an
    // absent key or a value of another type leaves it on.
    return !(value && value->asFlag() == false);
}

std::int64_t storedInteger(const UserDefaults& defaults, std::string_view key, std::int64_t fallback)
{
    const auto value = defaults.object(std::string(key));
    // For example, a stored value that asInteger() cannot read gives `fallback`, as an absent key
    // does.
    return value ? value->asInteger().value_or(fallback) : fallback;
}

bool CountLinks::read(const UserDefaults& defaults)
{
    return switchOn(defaults, key);
}

std::string_view NotificationsPref::label() const
{
    switch (value) {
    case problems:
        return "Problems only";
    case off:
        return "Off";
    }
    return {};
}

const std::map<std::string, std::string, std::less<>>& MenuBarIcon::symbols()
{
    // Built once, on the first call; std::less<> lets find() take a string_view key without first
    // building a string.
    static const std::map<std::string, std::string, std::less<>> table{
        {"arrows", "shuffle"},
        {"split", "arrow.triangle.branch"},
        {"signpost", "signpost.right"},
        {"branch", "arrow.branch"},
        {"compass", "safari"},
        {"link", "link"},
        {"globe", "globe"},
        {"dot", "circle.fill"},
    };
    return table;
}

std::optional<std::string_view> MenuBarIcon::symbolName() const
{
    const auto& table = symbols();
    // A raw name missing from the table, for example one stored by hand, gives no symbol.
    if (const auto found = table.find(rawValue()); found != table.end())
        return found->second;
    return std::nullopt;
}

std::string_view PickerStart::label() const
{
    switch (value) {
    case rule:
        return "What the rules would pick";
    case first:
        return "The first in the list";
    }
    return {};
}

std::string_view PickerStart::detail() const
{
    switch (value) {
    case rule:
        return "Press Return to go along with your rules, or a number to pick another.";
    case first:
        return "The top of the list below is picked every time, whatever the rules say.";
    }
    return {};
}

std::string_view PickerPlacement::label() const
{
    switch (value) {
    case pointer:
        return "Next to the pointer";
    case center:
        return "Middle of the screen";
    }
    return {};
}

const std::map<std::string, std::string, std::less<>>& PickerTrigger::labels()
{
    static const std::map<std::string, std::string, std::less<>> table{
        {"option", "Alt + click"},
        {"shift", "Shift + click"},
        {"always", "Every link"},
        {"unmatched", "Links no rule takes"},
        {"never", "Never"},
    };
    return table;
}

std::string_view PickerTrigger::label() const
{
    return labels().find(rawValue())->second;
}

std::string ProfileFailure::label(std::string_view browser) const
{
    switch (value) {
    case picker:
        return "Ask with the picker";
    case anyway:
        // The browser's name is spliced in, so a browser named X reads "Open X anyway".
        return "Open " + std::string(browser) + " anyway";
    case fallback:
        return "Use the fallback";
    }
    return {};
}

std::string ProfileFailure::detail(std::string_view browser, std::string_view fallbackName) const
{
    switch (value) {
    case picker:
        return "Safest. You see the picker instead of a link landing in the wrong profile, like a work link in your "
               "personal "
            + std::string(browser) + ".";
    case anyway:
        return "Quietest. " + std::string(browser) + " opens in whichever profile it used last.";
    case fallback:
        // `fallbackName` is only used by this case; the other cases use `browser` or neither.
        return "The link goes to " + std::string(fallbackName) + ", your fallback, as if no rule matched.";
    }
    return {};
}

} // namespace quarn
