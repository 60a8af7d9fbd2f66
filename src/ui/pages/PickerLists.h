#pragma once

// The two lists of picker entry keys the settings pages write: the entries
// left out of the picker ("pickerHidden") and the user's order of them
// ("pickerOrder"). Both are keys joined by line feeds; readers split them
// and drop empty pieces (PickerEntries::keys).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class UserDefaults;

namespace PickerLists {

// The entry with this key is shown: no piece of `hidden` is the key.
bool isShown(std::string_view hidden, std::string_view key);

// `hidden` with the key taken out (shown) or put in (not shown), each key
// once, in ascending order; the empty text when none is left.
std::string withShown(std::string_view hidden, const std::string& key, bool shown);

// Reads "pickerHidden" and writes it back with the key shown or not.
void setShown(UserDefaults& defaults, const std::string& key, bool shown);

// The order after moving the key at `from` to `to`: every key of `keys`,
// joined by line feeds. None when either index is outside the list or
// they are the same, so that nothing is written.
std::optional<std::string> movedOrder(std::vector<std::string> keys, int from, int to);

// Writes the moved order to "pickerOrder"; false, writing nothing, when
// nothing moves.
bool move(UserDefaults& defaults, const std::vector<std::string>& keys, int from, int to);

} // namespace PickerLists
} // namespace quarn
