#pragma once

// What the Picker page's order list decides, apart from its widgets: each
// row's number badge, the drag of a row (how far it follows the pointer,
// where it would land, how far the rows it passes step aside) and the move
// that ends it, which writes the whole order of the entries.

#include "ui/picker/PickerEntries.h"

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class PickerOrderState {
public:
    // The row being dragged: its key, its index when the drag began and how
    // far it has been moved down (negative: up).
    struct Drag {
        std::string key;
        int from = 0;
        double dy = 0.0;

        bool operator==(const Drag&) const = default;
    };

    // `all` is every entry in picker order, hidden ones included.
    PickerOrderState(std::vector<PickerEntryItem> all, double rowHeight);

    const std::vector<PickerEntryItem>& all() const { return m_all; }
    // A new list after the user's lists changed; a drag under way goes on.
    void setAll(std::vector<PickerEntryItem> all) { m_all = std::move(all); }
    int count() const { return static_cast<int>(m_all.size()); }
    double rowHeight() const { return m_rowHeight; }
    std::vector<std::string> keys() const;

    // The number key that picks the entry: "1" to "9" for the first nine
    // shown entries, empty for the others and for hidden ones.
    std::string badge(const std::string& key) const;

    const std::optional<Drag>& drag() const { return m_drag; }
    // The pointer moved `translation` down since the drag of the row at
    // `index` began; the row stays within the list.
    void dragChanged(double translation, const std::string& key, int index);
    // Where the dragged row would land: its index moved by its offset in
    // whole rows, halves away from zero, within the list. None without a drag.
    std::optional<int> targetIndex() const;
    // How far row `row` is drawn from its place: the dragged row by its
    // offset, the rows it passed one row toward its old place, others not.
    double offset(int row) const;
    // Ends the drag of the row at `index`: the move to where it would land,
    // as the new "pickerOrder", or none when it lands where it was.
    std::optional<std::string> dragEnded(int index);

    // The whole order after moving the entry at `from` to `to`; none when
    // either lies outside the list or they are the same.
    std::optional<std::string> move(int from, int to) const;

private:
    std::vector<PickerEntryItem> m_all;
    double m_rowHeight;
    std::optional<Drag> m_drag;
};

} // namespace quarn
