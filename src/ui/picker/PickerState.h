#pragma once

// The state of one open picker: the links waiting for a choice, the rows
// offered, the selected row and the remember check box, and the three ways
// the picker ends from inside (choose a row, copy the links, cancel). It
// also turns the panel's key presses into those actions. The controller
// makes one per picker and sets `finish`; the view draws it.

#include "app/Windows.h"
#include "core/RulesFile.h"
#include "core/Url.h"
#include "ui/picker/PickerEntries.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;

// A key press as the picker reads it: the keys it knows by their place on
// the keyboard, whether the shortcut modifier (Ctrl here) was held, and the
// characters the key gives without modifiers but Shift.
struct PickerKey {
    enum class Code { returnKey, enter, upArrow, downArrow, escape, tab, backtab, other };

    Code code = Code::other;
    bool command = false;
    std::string characters{};

    bool operator==(const PickerKey&) const = default;
};

class PickerState : public QObject {
    Q_OBJECT

public:
    using Completion = Windows::Picker::Completion;
    using Finish = std::function<void(std::optional<Target> target, bool remember)>;
    // Puts a text on the clipboard in place of what it held.
    using Pasteboard = std::function<void(const std::string& text)>;

    // One completion per link, in the order of `links`. The model must
    // outlive the state; its user defaults say whether copying is allowed.
    PickerState(AppModel& model, std::vector<Url> links, std::optional<std::string> source,
        std::vector<PickerEntry> entries, int batch, std::vector<Completion> callbacks, Pasteboard pasteboard,
        QObject* parent = nullptr);

    AppModel& model() const { return m_model; }
    const std::vector<Url>& links() const { return m_links; }
    const std::optional<std::string>& source() const { return m_source; }
    const std::vector<PickerEntry>& entries() const { return m_entries; }
    int batch() const { return m_batch; }
    const std::vector<Completion>& callbacks() const { return m_callbacks; }
    int selected() const { return m_selected; }
    bool remember() const { return m_remember; }
    bool copied() const { return m_copied; }
    std::optional<int> ruleIndex() const { return m_ruleIndex; }
    const std::optional<Target>& suggested() const { return m_suggested; }

    // A link that joins the batch, with its completion.
    void append(const Url& link, Completion completion);
    void setSelected(int selected);
    void setRemember(bool remember);
    void setRuleIndex(std::optional<int> ruleIndex) { m_ruleIndex = ruleIndex; }
    void setSuggested(std::optional<Target> suggested) { m_suggested = std::move(suggested); }
    void setFinish(Finish finish) { m_finish = std::move(finish); }

    // Ends the picker with the entry at `index` and the remember flag; an
    // index that names no entry, or no `finish`, does nothing.
    void choose(int index);
    // Puts the links on the clipboard, one a line in arrival order, and
    // ends the picker without a choice.
    void copyLinks();
    // Ends the picker without a choice.
    void cancel();
    // True when the key was the picker's: the panel then passes it on no further.
    bool handleKey(const PickerKey& key);

    // Copying is allowed unless "pickerCopies" holds the flag false.
    bool copyingAllowed() const;

signals:
    // A published value changed: links, selection, remember or copied.
    void changed();

private:
    AppModel& m_model;
    std::vector<Url> m_links;
    std::optional<std::string> m_source;
    std::vector<PickerEntry> m_entries;
    int m_batch;
    std::vector<Completion> m_callbacks;
    Pasteboard m_pasteboard;
    int m_selected = 0;
    bool m_remember = false;
    bool m_copied = false;
    std::optional<int> m_ruleIndex;
    std::optional<Target> m_suggested;
    Finish m_finish;
};

} // namespace quarn
