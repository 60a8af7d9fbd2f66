#include "ui/rules/RulesPage.h"

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/rules/ChartLegend.h"
#include "ui/rules/FlowChartView.h"
#include "ui/rules/Inspector.h"
#include "ui/rules/RulesHeader.h"
#include "ui/settings/PageChrome.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/SmallControls.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr double overlayShadowRoom = 48.0;

// The overlay's shadow, cast toward the leading side; it lies just under
// the overlay and takes no clicks.
class OverlayShadow : public QWidget {
public:
    explicit OverlayShadow(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setStrength(double strength)
    {
        m_strength = strength;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A blurred copy of the panel moved 16 toward the leading side: only
        // its part beyond the panel's leading edge shows.
        QPainter painter(this);
        const double edge = overlayShadowRoom - 16.0;
        QLinearGradient gradient(QPointF(edge - 20.0, 0), QPointF(edge + 20.0, 0));
        QColor shade(Qt::black);
        shade.setAlphaF(0.0f);
        gradient.setColorAt(0.0, shade);
        shade.setAlphaF(float(0.07 * m_strength));
        gradient.setColorAt(0.5, shade);
        shade.setAlphaF(float(0.14 * m_strength));
        gradient.setColorAt(1.0, shade);
        painter.fillRect(QRectF(0, 0, overlayShadowRoom, height()), gradient);
    }

private:
    double m_strength = 0.0;
};

void setOpacity(QWidget* widget, double opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 0.999) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

} // namespace

ErrorBanner::ErrorBanner(Theme& theme, QWidget* parent)
    : AmberBox(theme, "exclamationmark.triangle.fill", QFont::Normal, parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
}

void ErrorBanner::setText(const QString& text)
{
    m_text->setText(text);
}

QString ErrorBanner::text() const
{
    return m_text->text();
}

RulesPage::RulesPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_environment(environment)
    , m_header(new PageHeader(theme, environment, QStringLiteral("Rules"),
          QStringLiteral("Where links go, and how many took each path"), this))
    , m_search(new SearchField(theme, m_header))
    , m_range(new RangeMenu(theme, m_header))
    , m_newRule(new QNButton(theme, QStringLiteral("New rule"), {QNButtonStyle::Kind::primary, true, true}, m_header))
    , m_content(new QWidget(this))
    , m_scroll(new QScrollArea(m_content))
    , m_scrollContent(new QWidget)
    , m_banner(new ErrorBanner(theme, m_scrollContent))
    , m_chart(new FlowChartView(theme, model, m_scrollContent))
    , m_legend(new LegendPill(theme, m_content))
    , m_column(new Inspector(theme, model, m_content))
    , m_overlayShadow(new OverlayShadow(m_content))
    , m_overlay(new Inspector(theme, model, m_content))
    , m_columnShown(theme.clock(), 1.0)
    , m_overlayShown(theme.clock(), 0.0)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_content, 1);

    m_newRule->setSymbol("plus", 11, QFont::Bold);
    m_header->addTrailing(m_search);
    m_header->addTrailing(m_range->popup());
    m_header->addTrailing(m_newRule);

    // Not a stop of Tab's: Tab goes to the controls inside, and scrolls to them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(false);
    m_scroll->setWidget(m_scrollContent);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scrollContent->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    styleScrollBar(m_theme, m_scroll);
    m_content->installEventFilter(this);

    m_legend->raise();
    m_overlayShadow->raise();
    m_overlay->raise();

    // The column beside the chart has no close button; the overlay's closes
    // it through the window's close action, which this page provides.
    const auto inspectorSelect = [this](const ChartSelection& selection) { this->inspectorSelect(selection); };
    m_column->setOnSelect(inspectorSelect);
    m_overlay->setOnSelect(inspectorSelect);
    if (environment) {
        environment->setCloseInspector([page = QPointer<RulesPage>(this)] {
            if (page)
                page->closeInspector();
        });
    }
    m_overlay->setCloseAction([this] {
        if (m_environment && m_environment->closeInspector())
            m_environment->closeInspector()();
        else
            closeInspector();
    });

    // A search only dims the chart's nodes: nothing else on the page follows it.
    connect(m_search, &SearchField::textChanged, this, [this](const QString& text) {
        m_state.query = text.toStdString();
        m_chart->setQuery(m_state.chartQuery());
    });
    connect(m_range, &RangeMenu::presetChosen, this, [this](const CountRange& range) {
        m_state.range = range;
        refresh();
    });
    connect(m_range, &RangeMenu::customChosen, this, &RulesPage::openCustomRange);
    connect(m_newRule, &QAbstractButton::clicked, this, &RulesPage::newRule);
    m_chart->setPick([this](const ChartSelection& selection) { select(selection); });
    m_chart->setTapEmpty([this] { tapEmpty(); });
    connect(m_chart, &FlowChartView::chartHeightChanged, this, &RulesPage::layoutScrollContent);

    connect(&m_model, &AppModel::rulesChanged, this, &RulesPage::refresh);
    connect(&m_model, &AppModel::rulesErrorChanged, this, &RulesPage::refresh);
    connect(&m_model, &AppModel::countsChanged, this, [this] {
        m_totals.reset();
        refresh();
    });
    connect(&m_model, &AppModel::focusRuleIDChanged, this, &RulesPage::focusChanged);
    m_model.platform().defaults->observe(std::string(CountLinks::key), this, [this] { refresh(); });
    connect(&m_columnShown, &Animated::changed, this, &RulesPage::layoutContent);
    m_state.layout = WindowEnvironment::layoutOf(environment);
    if (environment) {
        connect(environment, &WindowEnvironment::layoutChanged, this, [this](WindowLayout layout) {
            if (layout == m_state.layout)
                return;
            m_state.layout = layout;
            refresh();
        });
    }
    connect(&m_overlayShown, &Animated::changed, this, &RulesPage::layoutContent);

    refresh();
}

RulesPage::~RulesPage() = default;

bool RulesPage::counting() const
{
    return CountLinks::read(*m_model.platform().defaults);
}

Date RulesPage::now() const
{
    return m_model.platform().clock->now();
}

bool RulesPage::showsRangeMenu() const
{
    return !m_range->popup()->isHidden();
}

LinkCounts::Table RulesPage::counts() const
{
    return m_state.totals(m_model.counts(), counting(), now(), Calendar::current());
}

const LinkCounts::Table& RulesPage::totals(bool counting, const Calendar& calendar)
{
    // Adding up the days of the range for every rule is worth doing once
    // for each change of the counts, the range or the day.
    const std::string day = LinkCounts::day(now(), calendar);
    if (!m_totals || m_totals->counting != counting || m_totals->range != m_state.range || m_totals->day != day)
        m_totals = Totals{counting, m_state.range, day, m_state.totals(m_model.counts(), counting, now(), calendar)};
    return m_totals->table;
}

QString RulesPage::periodCaption() const
{
    return QString::fromStdString(m_state.range.caption(Calendar::current()));
}

void RulesPage::setSelection(const std::function<void()>& change)
{
    const auto before = m_state.selection;
    change();
    refresh();
    if (m_state.selection != before && m_state.selection)
        emit selectionChanged(*m_state.selection);
}

void RulesPage::select(const ChartSelection& selection)
{
    setSelection([&] { m_state.select(selection); });
}

void RulesPage::newRule()
{
    const std::string id = m_model.addRule();
    select(ChartSelection::rule(id));
}

void RulesPage::inspectorSelect(const ChartSelection& selection)
{
    setSelection([&] { m_state.inspectorSelect(selection); });
}

void RulesPage::tapEmpty()
{
    m_state.tapEmpty();
    refresh();
}

void RulesPage::closeInspector()
{
    m_state.closeInspector();
    refresh();
}

void RulesPage::applyFocus()
{
    bool taken = false;
    setSelection([&] { taken = m_state.applyFocus(m_model.focusRuleID(), m_model.rules().rules); });
    if (taken) {
        m_model.setFocusRuleID(std::nullopt);
        scrollToSelection();
    }
}

void RulesPage::focusChanged()
{
    // A request made while the page is away waits until it comes on screen.
    if (!m_shown || !isVisible())
        return;
    bool taken = false;
    setSelection([&] { taken = m_state.focusChanged(m_model.focusRuleID()); });
    if (taken) {
        m_model.setFocusRuleID(std::nullopt);
        scrollToSelection();
    }
}

void RulesPage::scrollToSelection()
{
    if (!m_state.selection || m_state.selection->kind != ChartSelection::Kind::rule)
        return;
    const auto frame = m_chart->ruleFrame(m_state.selection->ruleID);
    if (!frame)
        return;
    layoutScrollContent();
    const QPoint centre = m_chart->mapTo(m_scrollContent, frame->center().toPoint());
    m_scroll->ensureVisible(centre.x(), centre.y(), 0, int(frame->height() / 2 + 20));
}

void RulesPage::openCustomRange()
{
    m_state.customOpen = true;
    RangePickerState picker(now(), Calendar::current());
    picker.load(m_state.range);
    m_picker = new RangePickerPopup(m_theme, picker, this);
    connect(m_picker, &RangePickerPopup::applied, this, [this](const CountRange& range) {
        m_state.range = range;
        refresh();
    });
    connect(m_picker, &RangePickerPopup::closed, this, [this] {
        m_state.customOpen = false;
        m_picker = nullptr;
        refresh();
    });
    m_picker->popUnder(m_range->popup());
}

void RulesPage::refresh()
{
    const bool counts = counting();
    const Calendar calendar = Calendar::current();

    // The header shows the subtitle in the wide layout only.
    if (QWidget* sub = m_header->subLabel())
        sub->setVisible(m_state.showsSubtitle());
    m_search->setFixedWidth(int(m_state.searchFieldWidth()));
    m_range->popup()->setVisible(counts);
    // The menu is made again, and the header laid out, only when its range
    // reads otherwise.
    if (m_shownRange != m_state.range || m_range->title() != QString::fromStdString(m_state.range.title(calendar))) {
        m_range->setRange(m_state.range, calendar);
        m_shownRange = m_state.range;
    }

    FlowChartView::Values values;
    values.counting = counts;
    values.counts = totals(counts, calendar);
    const LinkCounts::Table& inspectorCounts = totals(counts, calendar);
    values.query = m_state.chartQuery();
    values.selection = m_state.selection;
    m_chart->setValues(std::move(values));

    const auto& error = m_model.rulesError();
    m_banner->setVisible(error.has_value());
    if (error)
        m_banner->setText(QString::fromStdString(*error));

    // Before the page first comes on screen the inspectors are handed what
    // it will select then, so that the one in view is made once, for that.
    ChartSelection shown = m_state.inspectorSelection();
    if (!m_shown) {
        RulesPageState upcoming = m_state;
        upcoming.applyFocus(m_model.focusRuleID(), m_model.rules().rules);
        shown = upcoming.inspectorSelection();
    }
    const QString period = periodCaption();
    m_column->setValues(shown, inspectorCounts, period);
    m_overlay->setValues(shown, inspectorCounts, period);

    const double columnTarget = m_state.layout.wide ? 1.0 : 0.0;
    const double overlayTarget = m_state.inspectorPlace() == RulesPageState::InspectorPlace::overlay ? 1.0 : 0.0;
    if (m_shown && isVisible()) {
        m_columnShown.animateTo(columnTarget, RulesPageState::pageSpring());
        m_overlayShown.animateTo(overlayTarget, RulesPageState::pageSpring());
    } else {
        m_columnShown.jumpTo(columnTarget);
        m_overlayShown.jumpTo(overlayTarget);
    }
    layoutContent();
}

void RulesPage::layoutContent()
{
    const double width = m_content->width();
    const double height = m_content->height();
    const double inspector = RulesPageState::inspectorWidth;

    const double columnShown = std::clamp(m_columnShown.value(), 0.0, 1.0);
    const double chartWidth = std::max(0.0, width - inspector * std::clamp(m_columnShown.value(), 0.0, 1.2));
    m_scroll->setGeometry(QRect(0, 0, int(std::round(chartWidth)), int(height)));
    m_column->setGeometry(QRect(int(std::round(chartWidth)), 0, int(inspector), int(height)));
    m_column->setVisible(columnShown > 0.001);
    setOpacity(m_column, columnShown);

    const QSize legend = m_legend->size();
    m_legend->move(int(std::round((chartWidth - legend.width()) / 2.0)),
        int(std::round(height - legendBottom - LegendPill::height)) - LegendPill::room);

    const double shown = m_overlayShown.value();
    const double overlayWidth = m_state.overlayWidth(width);
    const double x = width - overlayWidth * std::clamp(shown, 0.0, 1.2);
    m_overlay->setGeometry(QRect(int(std::round(x)), 0, int(std::round(overlayWidth)), int(height)));
    m_overlay->setVisible(shown > 0.001);
    setOpacity(m_overlay, std::clamp(shown, 0.0, 1.0));
    m_overlayShadow->setGeometry(QRect(
        int(std::round(x - overlayShadowRoom)), 0, int(std::round(overlayWidth + overlayShadowRoom)), int(height)));
    m_overlayShadow->setVisible(shown > 0.001);
    static_cast<OverlayShadow*>(m_overlayShadow)->setStrength(std::clamp(shown, 0.0, 1.0));

    layoutScrollContent();
}

void RulesPage::layoutScrollContent()
{
    const QSize viewport = m_scroll->viewport()->size();
    m_state.chartAreaHeight = viewport.height();
    const double columnWidth = std::min(chartMaxWidth, double(viewport.width()));
    const double left = std::floor((viewport.width() - columnWidth) / 2.0);

    double banner = 0.0;
    if (!m_banner->isHidden()) {
        const int bannerWidth = std::max(0, int(columnWidth) - 40);
        const int bannerHeight
            = m_banner->hasHeightForWidth() ? m_banner->heightForWidth(bannerWidth) : m_banner->sizeHint().height();
        banner = 20.0 + bannerHeight;
    }
    const double chart = m_chart->chartHeight();
    const double least = std::max(0.0, m_state.chartAreaHeight - legendClearance);
    const double free = std::max(0.0, least - banner - chart);
    const double top = std::floor(free / 2.0);
    if (!m_banner->isHidden())
        m_banner->setGeometry(
            QRect(int(left) + 20, int(top) + 20, std::max(0, int(columnWidth) - 40), int(banner - 20)));
    m_chart->setGeometry(QRect(int(left), int(top + banner), int(columnWidth), int(chart)));
    m_scrollContent->resize(viewport.width(), int(std::max(least, banner + chart) + legendClearance));
}

void RulesPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

bool RulesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_content)
            layoutContent();
        else if (watched == m_scroll->viewport())
            layoutScrollContent();
    }
    return QWidget::eventFilter(watched, event);
}

void RulesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shown = true;
    applyFocus();
}

QWidget* makeRulesPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
{
    return new RulesPage(theme, model, environment, parent);
}

} // namespace quarn
