#pragma once

// What the Picker page's preview decides, apart from its widgets: the mock
// picker at work over a mock chat window (press and hold the link, hover
// and click a row, the toast that names where the link "opened"), where the
// mock picker stands, and the scripted "Show me" run with each of its steps
// at its time. Delays run on the Scheduler; nothing is stored or routed.

#include "platform/Scheduler.h"
#include "ui/pages/PickerPageState.h"
#include "ui/theme/Animation.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class PickerPreviewState : public QObject {
    Q_OBJECT

public:
    // The step of the "Show me" run the overlay draws, in the run's order.
    enum class Teach { none = 0, key = 1, click = 2, move = 3, press = 4 };

    // What the mock shows.
    struct Demo {
        enum class Kind { open, picked, idle, holding };

        Kind kind = Kind::idle;
        int row = 0; // open: the highlighted row
        std::string name{}; // picked: where the toast says the link opened

        static Demo open(int row) { return {Kind::open, row, {}}; }
        static Demo picked(std::string name) { return {Kind::picked, 0, std::move(name)}; }
        static Demo idle() { return {}; }
        static Demo holding() { return {Kind::holding, 0, {}}; }

        bool operator==(const Demo&) const = default;
    };

    // The trigger's key as its cap shows it.
    struct Key {
        QString glyph;
        QString name;

        bool operator==(const Key&) const = default;
    };

    // One change of what the preview shows, with the animation it is drawn
    // with (none: at once). `run`: a "Show me" run came to its end.
    struct Change {
        enum class What { teach, demo, run };

        What what = What::demo;
        std::optional<Animation> animation{};

        bool operator==(const Change&) const = default;
    };

    static constexpr double previewHeight = 300.0;
    static constexpr double pickerWidth = 250.0;
    static constexpr double pickerMargin = 8.0;
    static constexpr std::size_t mockRows = 5;
    static constexpr QPointF initialLink{220.0, 92.0};
    static constexpr Scheduler::Duration toastTime{1400};

    // Every change of `demo` is drawn with this spring.
    static Animation demoSpring() { return Animation::spring(0.36, 0.84); }

    explicit PickerPreviewState(Scheduler& scheduler, QObject* parent = nullptr);

    // Called with every change of `teach` or `demo`.
    std::function<void(const Change&)> onChange;

    // The page's entries and settings. A change of the trigger, once the
    // preview has had its first inputs, ends whatever plays (reset()).
    void setInputs(PickerPageTexts::PreviewInputs inputs);
    const PickerPageTexts::PreviewInputs& inputs() const { return m_inputs; }

    Teach teach() const { return m_teach; }
    const Demo& demo() const { return m_demo; }
    // Whether a "Show me" run is playing.
    bool running() const { return m_task.has_value(); }
    // The centre of the mock link, in the preview's coordinates.
    QPointF linkAt() const { return m_linkAt; }
    // The mock chat window reports where its link lies now; none changes
    // nothing.
    void setLinkPoint(std::optional<QPointF> point);

    // What follows from the state.
    static std::optional<Key> triggerKey(PickerTrigger trigger);
    std::optional<Key> triggerKey() const { return triggerKey(m_inputs.trigger); }
    // The link is tinted while it is held or the mock picker shows.
    bool linkHot() const;
    // The ring around the link invites a press while nothing else goes on.
    bool pulse() const;
    // The held key's cap at the top right, outside a run.
    bool keyCapShown() const;
    bool showMeEnabled() const;
    QString hint() const;
    // The entries the mock picker lists: the first five.
    std::vector<PickerEntry> rows() const;
    // The highlighted row: the open picker's, else the first.
    int highlightedRow() const;
    // "Opened in " and the name while the toast shows.
    std::optional<QString> toast() const;
    // The mock picker's top-left corner in a preview `width` wide, for a
    // card `height` high that has to end by `bottom`, above the footer's
    // hint and buttons: the card moves up as far as it must, but never
    // closer than pickerMargin to the top.
    QPointF pickerOrigin(double width, double height, double bottom) const;

    // The mock chat window's link: a press began (true) or ended (false);
    // a press was held long enough.
    void linkPressing(bool pressing);
    void linkOpened();
    // A single tap on the chat window.
    void backgroundTapped();
    // The pointer entered row `row` of the open mock picker.
    void hoverRow(int row);
    // A row was clicked: the toast names it for 1.4 s.
    void pick(const std::string& name);

    // "Show me": ends what plays and starts the run afresh.
    void showMe();
    // Cancels the run, takes the overlay away and brings the mock to rest.
    void reset();

private:
    void setTeach(Teach teach, std::optional<Animation> animation);
    void setDemo(Demo demo);
    void step(int number);
    void pauseThen(Scheduler::Duration pause, int next);

    Scheduler& m_scheduler;
    PickerPageTexts::PreviewInputs m_inputs;
    bool m_hasInputs = false;
    Teach m_teach = Teach::none;
    Demo m_demo;
    std::optional<Scheduler::Handle> m_task;
    QPointF m_linkAt = initialLink;
};

} // namespace quarn
