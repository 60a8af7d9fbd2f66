#pragma once

// The program's picker: the one panel next to the pointer in which the user
// picks where links open. A link of the batch on screen joins it; any other
// link replaces it, and the links of the picker it replaces are told so. Every ending (a choice, a copy, Escape, the
// panel losing the keyboard) goes through finish(), which answers each waiting link once, in arrival order, and then
// closes the panel. Main thread only.

#include "app/Windows.h"
#include "platform/Platform.h"
#include "ui/picker/PickerEntries.h"
#include "ui/picker/PickerFrame.h"
#include "ui/picker/PickerState.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class PickerPanel;
class Theme;
class UserDefaults;

class PickerController : public QObject, public Windows::Picker {
    Q_OBJECT

public:
    // The screens and the pointer as a picker for a link from `source` (the
    // app that sent it, none for no link) sees them.
    using Screens = std::function<PickerScreens(const std::optional<std::string>& source)>;

    // `defaults` holds "pickerPlacement"; `translucent`: the desktop can
    // show through windows. `screens` and `pasteboard` are the real ones
    // unless a test hands in its own. Theme and defaults must outlive it.
    PickerController(Theme& theme, UserDefaults& defaults, bool translucent, Screens screens = currentScreens,
        PickerState::Pasteboard pasteboard = systemPasteboard(), QObject* parent = nullptr);
    ~PickerController() override;
    // Runs before a panel is built, to be shown or to be prepared.
    void setBeforePanel(std::function<void()> action) { m_beforePanel = std::move(action); }
    PickerController(const PickerController&) = delete;
    PickerController& operator=(const PickerController&) = delete;

    // Every entry of the model's browsers with its key and whether it is
    // shown, in the user's order; and the shown entries alone.
    static std::vector<PickerEntryItem> allEntries(const AppModel& model);
    static std::vector<PickerEntry> entries(const AppModel& model);

    bool isVisible() const override;
    bool isShowing(int batch) const override;
    void show(AppModel& model, const Url& url, const std::optional<std::string>& source,
        const std::optional<Target>& suggested, std::optional<int> ruleIndex, int batch,
        Completion completion) override;

    // Makes and draws a picker for the model's entries once, for nobody and
    // never on screen, and keeps its panel, so that the first one the user
    // waits for finds its window, widgets, fonts and images ready. Nothing
    // while a picker is up or a panel is ready. Every picker that closes
    // leaves its panel ready for the next one too.
    void prepare(AppModel& model);

    // Runs `action` once the picker on screen has been drawn, or has gone
    // before it was; at once when there is none or it has been drawn.
    void whenDrawn(std::function<void()> action);

    // Takes the panel down without answering anyone.
    void close();
    // Ends the open picker: every waiting link gets `target`, the first one
    // also `remember`; then the panel closes. Without a picker, nothing.
    void finish(std::optional<Target> target, bool remember);

    // The panel on screen; none while no picker is up.
    PickerPanel* panel() const { return m_panel; }
    // The panel kept, hidden, for the next picker.
    PickerPanel* readyPanel() const { return m_ready; }
    PickerState* state() const { return m_state.get(); }

    // The clipboard of the desktop.
    static PickerState::Pasteboard systemPasteboard();
    // The screens and the pointer now, whoever the link is from.
    static PickerScreens currentScreens(const std::optional<std::string>& source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_beforePanel;

    // Whoever waits for the panel to be drawn goes on, unless one that has
    // not been drawn yet is up.
    void drawn();
    // The ready panel showing `state`, or a new one.
    PickerPanel* panelFor(const std::shared_ptr<PickerState>& state);

    Theme& m_theme;
    UserDefaults& m_defaults;
    bool m_translucent;
    Screens m_screens;
    PickerState::Pasteboard m_pasteboard;
    PickerPanel* m_panel = nullptr;
    PickerPanel* m_ready = nullptr;
    std::shared_ptr<PickerState> m_state;
    bool m_drawn = true;
    // Counts the pickers shown, which may share a panel.
    int m_showings = 0;
    std::vector<std::function<void()>> m_whenDrawn;
};

// Makes the program's picker and puts it into `windows`, where it stays
// until the returned controller goes.
std::unique_ptr<PickerController> installPicker(
    Windows& windows, Theme& theme, const Platform& platform, bool translucent);

} // namespace quarn
