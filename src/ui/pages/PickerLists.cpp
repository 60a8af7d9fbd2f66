#include "ui/pages/PickerLists.h"

#include "app/Preferences.h"
#include "platform/UserDefaults.h"
#include "ui/picker/PickerEntries.h"

#include <algorithm>
#include <set>

namespace quarn::PickerLists {

namespace {

std::string joined(const auto& keys)
{
    std::string text;
    for (const std::string& key : keys) {
        if (!text.empty())
            text += '\n';
        text += key;
    }
    return text;
}

} // namespace

bool isShown(std::string_view hidden, std::string_view key)
{
    const auto keys = PickerEntries::keys(hidden);
    return std::find(keys.begin(), keys.end(), key) == keys.end();
}

std::string withShown(std::string_view hidden, const std::string& key, bool shown)
{
    const auto keys = PickerEntries::keys(hidden);
    std::set<std::string> set(keys.begin(), keys.end());
    if (shown)
        set.erase(key);
    else
        set.insert(key);
    return joined(set);
}

void setShown(UserDefaults& defaults, const std::string& key, bool shown)
{
    const std::string name(PickerKeys::hidden);
    defaults.set(name, withShown(defaults.text(name).value_or(""), key, shown));
}

std::optional<std::string> movedOrder(std::vector<std::string> keys, int from, int to)
{
    const int count = static_cast<int>(keys.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return std::nullopt;
    std::string moving = std::move(keys[static_cast<std::size_t>(from)]);
    keys.erase(keys.begin() + from);
    keys.insert(keys.begin() + to, std::move(moving));
    return joined(keys);
}

bool move(UserDefaults& defaults, const std::vector<std::string>& keys, int from, int to)
{
    const auto order = movedOrder(keys, from, to);
    if (!order)
        return false;
    defaults.set(std::string(PickerKeys::order), *order);
    return true;
}

} // namespace quarn::PickerLists
