#include "ui/settings/Sidebar.h"

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/settings/FramelessWindow.h"
#include "ui/settings/PageChrome.h"
#include "ui/theme/Animated.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quarn {

namespace {

constexpr double horizontalPadding = 10.0;
constexpr double bottomPadding = 14.0;
constexpr double pillPadding = 10.0;
constexpr double pillSpacing = 7.0;
constexpr double pulseRoom = PulseDot::room;

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A page's symbol at 12.5 points in a frame 15 wide.
class SymbolView : public QWidget {
public:
    SymbolView(std::string_view name, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_name(name)
    {
        setFixedSize(15, points(Symbols::side(12.5)));
    }

    void setColor(const QColor& color)
    {
        if (color == m_color)
            return;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double side = Symbols::side(12.5);
        Symbols::paint(painter, m_name, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), m_color);
    }

private:
    std::string_view m_name;
    QColor m_color;
};

} // namespace

Sidebar::Sidebar(Theme& theme, AppModel& model, std::function<void()> picked, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_picked(std::move(picked))
    , m_statusFade(new Animated(theme.clock(), 1.0, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(points(horizontalPadding), 0, points(horizontalPadding), points(bottomPadding));
    column->setSpacing(1);

    m_strip = new QWidget;
    m_strip->setFixedHeight(points(stripHeight));
    new WindowDrag(m_strip);
    column->addWidget(m_strip);

    for (std::size_t index = 0; index < allSettingsPages.size(); ++index) {
        const SettingsPage page = allSettingsPages[index];
        Row& entry = m_rows[index];
        entry.row = new NavRow(theme);
        entry.row->setAccessibleName(text(sidebarTitle(page)));
        auto* symbol = new SymbolView(sidebarSymbol(page));
        entry.symbol = symbol;
        entry.title = new QLabel(text(sidebarTitle(page)));
        entry.dot = new QNDot(theme, Theme::amber, 7);
        entry.count = new QLabel;
        entry.row->addWidget(entry.symbol);
        entry.row->addWidget(entry.title);
        entry.row->addStretch();
        entry.row->addWidget(entry.dot);
        entry.row->addWidget(entry.count);
        connect(entry.row, &QAbstractButton::clicked, this, [this, page] {
            m_model.setSettingsPage(page);
            if (m_picked)
                m_picked();
        });
        column->addWidget(entry.row);
    }

    auto* pill = new QHBoxLayout;
    pill->setContentsMargins(points(pillPadding - pulseRoom), 0, points(pillPadding), 0);
    pill->setSpacing(points(pillSpacing - pulseRoom));
    m_pulse = new PulseDot(theme, Theme::green, Theme::greenTint);
    m_status = new QLabel;
    m_status->setTextFormat(Qt::PlainText);
    pill->addWidget(m_pulse, 0, Qt::AlignVCenter);
    pill->addWidget(m_status, 1, Qt::AlignVCenter);
    column->addLayout(pill);
    column->addStretch(1);

    connect(&m_model, &AppModel::settingsPageChanged, this, &Sidebar::refresh);
    connect(&m_model, &AppModel::problemsChanged, this, &Sidebar::refresh);
    connect(&m_model, &AppModel::rulesChanged, this, &Sidebar::refresh);
    connect(&m_model, &AppModel::browsersChanged, this, &Sidebar::refresh);
    connect(&m_model, &AppModel::isDefaultChanged, this, &Sidebar::refreshStatus);
    if (UserDefaults* defaults = m_model.platform().defaults) {
        defaults->observe(std::string(PauseKeys::untilResumed), this, [this] { refreshStatus(); });
        defaults->observe(std::string(PauseKeys::until), this, [this] { refreshStatus(); });
    }
    connect(m_statusFade, &Animated::changed, this, &Sidebar::applyTheme);
    connect(&m_theme, &Theme::changed, this, &Sidebar::applyTheme);
    refresh();
    refreshStatus();
}

Sidebar::~Sidebar() = default;

NavRow* Sidebar::row(SettingsPage page) const
{
    return m_rows[static_cast<std::size_t>(page)].row;
}

bool Sidebar::showsProblem(SettingsPage page) const
{
    return !m_rows[static_cast<std::size_t>(page)].dot->isHidden();
}

QString Sidebar::countText(SettingsPage page) const
{
    const QLabel* count = m_rows[static_cast<std::size_t>(page)].count;
    return count->isHidden() ? QString() : count->text();
}

QString Sidebar::statusText() const
{
    return m_status->text();
}

void Sidebar::refresh()
{
    const std::size_t rules = m_model.rules().rules.size();
    const std::size_t browsers = m_model.browsers().size();
    for (std::size_t index = 0; index < allSettingsPages.size(); ++index) {
        const SettingsPage page = allSettingsPages[index];
        Row& entry = m_rows[index];
        entry.row->setOn(page == m_model.settingsPage());
        const SidebarMarker marker = SidebarMarker::of(page, m_model.problems(), rules, browsers);
        entry.dot->setVisible(marker.kind == SidebarMarker::Kind::problem);
        entry.count->setVisible(marker.kind == SidebarMarker::Kind::count);
        entry.count->setText(QString::number(marker.count));
    }
    applyTheme();
}

void Sidebar::refreshStatus()
{
    const Platform& platform = m_model.platform();
    const Date now = platform.clock->now();
    const StatusPill pill = StatusPill::of(m_model.isPaused(now), m_model.isDefault());
    m_pulse->setColors(pill.dot, pill.halo);
    if (m_statusLabel != pill.label) {
        const bool first = !m_statusLabel;
        m_statusLabel = pill.label;
        m_status->setText(text(pill.label));
        if (!first) {
            m_statusFade->jumpTo(0.0);
            m_statusFade->animateTo(1.0, Animation::easeOut(0.3));
        }
    }
    applyTheme();

    // A pause for a while ends on its own: look again when it does (at the
    // latest in a day, so that any stored time makes a sound delay).
    m_pauseEnd.cancel();
    const UserDefaults* defaults = platform.defaults;
    if (!defaults || !platform.scheduler || defaults->flag(std::string(PauseKeys::untilResumed)))
        return;
    const double left = defaults->floating(std::string(PauseKeys::until)) - secondsSince1970(now);
    if (!(left > 0.0))
        return;
    const double wait = std::min(left, 24.0 * 3600.0);
    const QPointer<Sidebar> weak(this);
    m_pauseEnd = platform.scheduler->after(
        std::chrono::milliseconds(static_cast<long long>(std::ceil(wait * 1000.0))), [weak] {
            if (weak)
                weak->refreshStatus();
        });
}

void Sidebar::applyTheme()
{
    const QColor accent = m_theme.color(m_theme.accentColors().base);
    const QColor label = m_theme.color(Theme::label);
    for (std::size_t index = 0; index < allSettingsPages.size(); ++index) {
        Row& entry = m_rows[index];
        const bool on = entry.row->isOn();
        static_cast<SymbolView*>(entry.symbol)->setColor(on ? accent : label);
        entry.title->setFont(Fonts::system(13, QFont::Medium));
        setLabelColor(entry.title, on ? accent : label);
        entry.count->setFont(Fonts::system(12));
        setLabelColor(entry.count, m_theme.color(Theme::secondary));
    }
    m_status->setFont(Fonts::system(12));
    QColor status = label;
    status.setAlphaF(static_cast<float>(status.alphaF() * m_statusFade->value()));
    setLabelColor(m_status, status);
}

} // namespace quarn
