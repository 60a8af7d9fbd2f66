// What the Rules page costs with a large rule set, and what opening the
// settings window costs, all offscreen on a virtual clock:
//
// - SearchKeystroke: one character typed into the search field (or taken
//   away again), handled and painted.
// - SearchFadeFrame: one frame of the fade that follows a keystroke.
// - DragFrame: one frame of dragging a rule: the press, each of 21 moves,
//   the release and the frames while the nodes spring to their rows; the
//   counter worstMs is the slowest single frame, releaseMs the slowest
//   release (where the model takes the new order) and othersMs the slowest
//   of the other frames.
// - Drag: a whole 21-step drag with its settling.
// - SelectRule: a click on a rule node, until the chart and the inspector
//   are drawn.
// - SettingsFirstOpen: the settings window made and shown on the Rules page
//   until painted; coldMs is the first time in the process, when fonts and
//   icons are not loaded yet.
// - SettingsOpenAgain: the window shown again after it was closed.
// - SettingsOpenAfterRest: the same, once the program gave back what its
//   closed windows held (ClosedWindows).
//
// Each runs with 300 and 1,000 rules; those of the chart with the chart
// scrolled to its top and to its destinations, where the links of all the
// rules come together. Times are CPU times of the program's main thread,
// which draws; the counter totalMs of the search benchmarks is the CPU time
// of the whole process for the same work, the threads Qt's painting lends
// work to and the chart's own included.

#include "platform/linux/HeapMemory.h"
#include "platform/linux/LinuxApps.h"
#include "platform/linux/PoolExecutor.h"
#include "support/FakeTime.h"
#include "support/UiTheme.h"
#include "ui/ClosedWindows.h"
#include "ui/PaintThreads.h"
#include "ui/RulesPageFixture.h"
#include "ui/rules/FlowChartView.h"
#include "ui/rules/RulesHeader.h"
#include "ui/rules/RulesPage.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/theme/SmallControls.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quarn;
using namespace std::chrono_literals;

QApplication& application()
{
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quarn-bench";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        limitPaintThreads(); // as the program does
        return made;
    }();
    return *app;
}

double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double threadMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

double processMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

// Counts paint events anywhere in the program, to know that a frame was
// really drawn.
class PaintCounter : public QObject {
public:
    PaintCounter() { application().installEventFilter(this); }
    ~PaintCounter() override { application().removeEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Handles what is pending, the posted paints included, and then waits
// (a bounded number of rounds) for a paint if none came.
void drawNow(PaintCounter& counter)
{
    const int before = counter.paints;
    QApplication::processEvents();
    for (int round = 0; round < 50 && counter.paints == before; ++round)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
}

// A large rule set as a power user might grow it: every source app of the
// machine, a few browsers and profiles, domain lists with some patterns,
// some rules off and a few that an earlier rule shadows.
std::vector<Rule> manyRules(int count)
{
    const std::vector<std::string> sources{
        "com.example.mail", "com.example.chat", "com.example.calendar", "com.example.notes", "*", "com.example.gone"};
    std::vector<Target> targets{test::redBrowser, test::firefox, test::notes, Target::safari()};
    for (int profile = 1; profile <= 6; ++profile)
        targets.push_back(Target{test::firefox.app, "Profile " + std::to_string(profile)});
    std::vector<Rule> rules;
    for (int i = 0; i < count; ++i) {
        const std::string site = "site" + std::to_string(i);
        Match match = i % 25 == 7 ? Match::patterns({"*." + site + ".example.net/*"})
                                  : Match::domains({site + ".example.com", "docs." + site + ".example.org"});
        // Now and then the same domain again, which the earlier rule wins.
        if (i % 97 == 50)
            match = Match::domains({"site" + std::to_string(i - 10) + ".example.com"});
        rules.push_back(test::makeRule("r" + std::to_string(i), sources[std::size_t(i) % sources.size()],
            targets[std::size_t(i * 7) % targets.size()], std::move(match), i % 37 != 11));
    }
    return rules;
}

std::map<std::string, std::int64_t> manyCounts(int count)
{
    std::map<std::string, std::int64_t> counts{{"fallback", 30}};
    for (int i = 0; i < count; ++i)
        counts["r" + std::to_string(i)] = (i * 13) % 50;
    return counts;
}

// The tests' machine with a model started over `rules` rules. The apps are
// read once and then watched, as the program does, rather than read again
// at every look-up as the tests' plain reader does; work off the main
// thread is done on the program's pool, not inline as in the tests.
struct ManyRulesMachine {
    explicit ManyRulesMachine(int rules)
    {
        machine.harness.platform.apps = &apps;
        machine.harness.platform.executor = &executor;
        model = &machine.start(manyRules(rules), Target::safari(), manyCounts(rules));
    }

    PoolExecutor executor; // outlives the model, whose saves it writes
    test::RulesMachine machine;
    LinuxApps apps{&machine.harness.fileEvents, QUARN_BUNDLE_ID, &machine.harness.scheduler};
    AppModel* model = nullptr;
};

// The Rules page in a window of the wide layout, shown and settled.
struct PageOnScreen {
    explicit PageOnScreen(int rules)
        : machine(rules)
        , model(*machine.model)
        , environment(chrome)
    {
        environment.setLayout(WindowLayout{true, false});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new RulesPage(ui.theme, model, &environment);
        layout->addWidget(page);
        window.resize(1240, 820);
        window.show();
        settle();
    }

    FlowChartView& chart() const { return *page->chart(); }

    // Scrolls the chart to the middle of its destinations, where the links
    // of every rule come together, or back to its top.
    void scrollTo(bool destinations)
    {
        QScrollBar* bar = page->chartScroll()->verticalScrollBar();
        if (destinations) {
            const ChartLayout& layout = chart().chart();
            const double middle = layout.destinationTops[layout.destinationTops.size() / 2];
            const int viewport = page->chartScroll()->viewport()->height();
            bar->setValue(chart().y() + int(middle) - viewport / 2);
        } else {
            bar->setValue(0);
        }
        settle();
    }

    // The first rule row wholly in view.
    int firstRowInView() const
    {
        const int top = page->chartScroll()->verticalScrollBar()->value() - chart().y();
        const auto& rules = chart().chart().rules;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (rules[i].frame.top() >= top)
                return int(i);
        }
        return 0;
    }

    // One frame: the clock moves on a frame's time and the chart is drawn.
    void frame()
    {
        ui.advance(16ms);
        chart().update();
        drawNow(paints);
    }

    // What the chart draws away from the main thread is ready and taken up.
    void finishPictures() { chart().finishPictures(); }

    // Everything comes to rest and is drawn, and what that set off (layouts
    // and paints of its own) is handled too, so that none of it is counted
    // in the step that follows.
    void settle()
    {
        finishPictures();
        ui.advance(2s);
        test::drawFrame(window);
        chart().update();
        drawNow(paints);
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
    }

    void key(int key, const QString& text)
    {
        QWidget* field = page->searchField()->field();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &release);
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(chart().mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&chart(), &event);
    }

    test::UiTheme ui;
    ManyRulesMachine machine;
    AppModel& model;
    SettingsChrome chrome;
    WindowEnvironment environment;
    QWidget window;
    RulesPage* page = nullptr;
    PaintCounter paints;
};

// Types "2" after "site1" and takes it away again, so that every keystroke
// dims or brings back about a hundred rules.
void typeOrErase(PageOnScreen& screen, bool type)
{
    if (type)
        screen.key(Qt::Key_2, QStringLiteral("2"));
    else
        screen.key(Qt::Key_Backspace, QString());
}

void SearchKeystroke(benchmark::State& state)
{
    PageOnScreen screen(int(state.range(0)));
    screen.scrollTo(state.range(1) != 0);
    screen.page->searchField()->field()->setText(QStringLiteral("site1"));
    screen.settle();
    bool type = true;
    double worst = 0.0;
    double total = 0.0;
    for (auto _ : state) {
        const double start = threadMs();
        const double startAll = processMs();
        typeOrErase(screen, type);
        drawNow(screen.paints);
        worst = std::max(worst, threadMs() - start);
        screen.finishPictures();
        total += processMs() - startAll;
        type = !type;
        state.PauseTiming();
        screen.settle();
        state.ResumeTiming();
    }
    state.counters["worstMs"] = worst;
    state.counters["totalMs"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

void SearchFadeFrame(benchmark::State& state)
{
    PageOnScreen screen(int(state.range(0)));
    screen.scrollTo(state.range(1) != 0);
    screen.page->searchField()->field()->setText(QStringLiteral("site1"));
    screen.settle();
    bool type = true;
    int frame = 0;
    double worst = 0.0;
    double total = 0.0;
    constexpr int fadeFrames = 30; // the fade's spring has come to rest by then
    for (auto _ : state) {
        if (frame == 0) {
            state.PauseTiming();
            screen.settle();
            typeOrErase(screen, type);
            drawNow(screen.paints);
            screen.finishPictures();
            type = !type;
            state.ResumeTiming();
        }
        const double start = threadMs();
        const double startAll = processMs();
        screen.frame();
        worst = std::max(worst, threadMs() - start);
        total += processMs() - startAll;
        frame = (frame + 1) % fadeFrames;
    }
    state.counters["worstMs"] = worst;
    state.counters["totalMs"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

// One drag in frames: the press, 21 moves of 8 points, the release and
// the frames of the settling, each a step the caller times. It drags the
// third row in view down two and a half rows, or that rule back up.
class DragScript {
public:
    static constexpr int moves = 21;
    static constexpr int settling = 40;
    static constexpr int frames = 1 + moves + 1 + settling;
    static constexpr int release = moves + 1;

    explicit DragScript(PageOnScreen& screen)
        : m_screen(screen)
    {
    }

    void step(int frame)
    {
        FlowChartView& chart = m_screen.chart();
        if (frame == 0) {
            const int first = m_screen.firstRowInView();
            m_from = chart.chart().rules[std::size_t(first + (m_down ? 2 : 5))].frame.center().toPoint();
            m_screen.ui.advance(16ms);
            m_screen.mouse(QEvent::MouseButtonPress, m_from, Qt::LeftButton, Qt::LeftButton);
            drawNow(m_screen.paints);
        } else if (frame <= moves) {
            m_screen.ui.advance(16ms);
            const QPoint to = m_from + QPoint(0, (m_down ? 8 : -8) * frame);
            m_screen.mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            drawNow(m_screen.paints);
        } else if (frame == release) {
            m_screen.ui.advance(16ms);
            const QPoint to = m_from + QPoint(0, (m_down ? 8 : -8) * moves);
            m_screen.mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            drawNow(m_screen.paints);
            m_down = !m_down;
        } else {
            m_screen.frame();
        }
    }

private:
    PageOnScreen& m_screen;
    QPoint m_from;
    bool m_down = true;
};

void DragFrame(benchmark::State& state)
{
    PageOnScreen screen(int(state.range(0)));
    screen.scrollTo(state.range(1) != 0);
    DragScript script(screen);
    int frame = 0;
    double worst = 0.0;
    double release = 0.0;
    double others = 0.0;
    for (auto _ : state) {
        const double start = threadMs();
        script.step(frame);
        const double took = threadMs() - start;
        worst = std::max(worst, took);
        double& kind = frame == DragScript::release ? release : others;
        kind = std::max(kind, took);
        frame = (frame + 1) % DragScript::frames;
    }
    state.counters["worstMs"] = worst;
    state.counters["releaseMs"] = release;
    state.counters["othersMs"] = others;
}

void Drag(benchmark::State& state)
{
    PageOnScreen screen(int(state.range(0)));
    screen.scrollTo(state.range(1) != 0);
    DragScript script(screen);
    for (auto _ : state) {
        for (int frame = 0; frame < DragScript::frames; ++frame)
            script.step(frame);
    }
}

// A click on a rule node in view: the selection moves, the chart raises the
// rule's links and the inspector shows the rule. It picks the second rule
// in view, or the third, by turns.
void SelectRule(benchmark::State& state)
{
    PageOnScreen screen(int(state.range(0)));
    screen.scrollTo(state.range(1) != 0);
    bool second = true;
    double worst = 0.0;
    for (auto _ : state) {
        const QPoint at = screen.chart()
                              .chart()
                              .rules[std::size_t(screen.firstRowInView() + (second ? 1 : 2))]
                              .frame.center()
                              .toPoint();
        const double start = threadMs();
        screen.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        screen.mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        drawNow(screen.paints);
        worst = std::max(worst, threadMs() - start);
        second = !second;
        state.PauseTiming();
        screen.settle();
        state.ResumeTiming();
    }
    state.counters["worstMs"] = worst;
}

// A program's settings window over a model with this many rules, on the
// Rules page.
struct SettingsMachine {
    explicit SettingsMachine(int rules)
        : machine(rules)
        , model(*machine.model)
    {
    }

    std::unique_ptr<SettingsWindow> makeWindow()
    {
        return std::make_unique<SettingsWindow>(ui.theme, machine.machine.harness.defaults, false);
    }

    void open(SettingsWindow& window)
    {
        window.show(model, SettingsPage::rules);
        drawNow(paints);
    }

    test::UiTheme ui;
    ManyRulesMachine machine;
    AppModel& model;
    PaintCounter paints;
};

void SettingsFirstOpen(benchmark::State& state)
{
    SettingsMachine machine(int(state.range(0)));
    // The first open in the process, when fonts, icons and styles are not
    // loaded yet; registered first, so that nothing before it loaded them.
    static double cold = -1.0;
    std::unique_ptr<SettingsWindow> window;
    for (auto _ : state) {
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        window = machine.makeWindow();
        state.ResumeTiming();
        const double start = threadMs();
        machine.open(*window);
        if (cold < 0.0)
            cold = threadMs() - start;
    }
    state.counters["coldMs"] = cold;
    window.reset();
    QApplication::processEvents();
}

void SettingsOpenAgain(benchmark::State& state)
{
    SettingsMachine machine(int(state.range(0)));
    const auto window = machine.makeWindow();
    machine.open(*window);
    for (auto _ : state) {
        state.PauseTiming();
        window->window()->close();
        QApplication::processEvents();
        state.ResumeTiming();
        machine.open(*window);
    }
}

void SettingsOpenAfterRest(benchmark::State& state)
{
    SettingsMachine machine(int(state.range(0)));
    test::FakeScheduler scheduler;
    ClosedWindows closed(scheduler, &HeapMemory::giveBack);
    const auto window = machine.makeWindow();
    machine.open(*window);
    for (auto _ : state) {
        state.PauseTiming();
        window->window()->close();
        QApplication::processEvents();
        scheduler.advance(ClosedWindows::grace);
        state.ResumeTiming();
        machine.open(*window);
    }
}

// Every benchmark needs the application before its fixtures.
const bool started = (application(), true);

} // namespace

BENCHMARK(SettingsFirstOpen)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsOpenAgain)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsOpenAfterRest)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
// The chart scrolled to its top (0), or to its destinations (1), where the
// links of all rules are in view.
BENCHMARK(SearchKeystroke)->ArgsProduct({{300, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(SearchFadeFrame)->ArgsProduct({{300, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(DragFrame)->ArgsProduct({{300, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(Drag)->ArgsProduct({{300, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(SelectRule)->ArgsProduct({{300, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);
