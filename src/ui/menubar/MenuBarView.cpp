#include "ui/menubar/MenuBarView.h"

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/menubar/MenuWindowWatcher.h"
#include "ui/menubar/RecentRow.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Theme.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace quarn {

namespace {

constexpr int sideMargin = 10;
constexpr int problemVertical = 8;
constexpr int problemSpacing = 8;
constexpr int problemGap = 2; // below the tinted shape
constexpr double problemDot = 7.0;
constexpr int headerTop = 7;
constexpr int headerBottom = 6;
constexpr int headerSpacing = 10;
constexpr int recentTop = 4;
constexpr int recentBottom = 2;
constexpr double separatorMargin = 5.0;
constexpr double separatorThickness = 0.5;
constexpr double shortcutHoverOpacity = 0.8;

QLabel* textLabel(bool wraps = false)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Removes a widget that may be the one delivering the click that removes it.
void discard(QWidget* widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

MenuItem::MenuItem(Theme& theme, const QString& title, const std::optional<QString>& shortcut, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_shortcut(shortcut)
{
    setText(title);
    setFont(Fonts::system(13));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(itemHeight);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QColor MenuItem::titleColor() const
{
    return m_hover ? m_theme.color(Theme::white) : m_theme.color(Theme::ink);
}

QColor MenuItem::shortcutColor() const
{
    if (!m_hover)
        return m_theme.color(Theme::tertiary);
    QColor white = m_theme.color(Theme::white);
    white.setAlphaF(static_cast<float>(shortcutHoverOpacity));
    return white;
}

QColor MenuItem::fill() const
{
    return m_hover ? m_theme.color(m_theme.accentColors().base) : m_theme.color(Theme::clear);
}

QSize MenuItem::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = 2 * padding + metrics.horizontalAdvance(text());
    if (m_shortcut)
        width += metrics.horizontalAdvance(QStringLiteral("  ")) + metrics.horizontalAdvance(*m_shortcut);
    return QSize(static_cast<int>(std::ceil(width)), itemHeight);
}

void MenuItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(shape, fill());
    }
    const QRectF room = QRectF(rect()).adjusted(padding, 0, -padding, 0);
    painter.setFont(font());
    if (m_shortcut) {
        painter.setPen(shortcutColor());
        painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter, *m_shortcut);
    }
    painter.setPen(titleColor());
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, text());
}

void MenuItem::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuItem::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

MenuSeparator::MenuSeparator(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(2 * separatorMargin + separatorThickness)));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize MenuSeparator::sizeHint() const
{
    return QSize(2 * sideMargin, height());
}

void MenuSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRectF(sideMargin, separatorMargin, width() - 2.0 * sideMargin, separatorThickness),
        m_theme.color(Theme::hairline));
}

ProblemRowView::ProblemRowView(Theme& theme, const MenuBarContent::ProblemRow& row, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_row(row)
    , m_title(textLabel(true))
    , m_body(textLabel(true))
    , m_fix(new QNButton(theme, text(row.fix.label), {QNButtonStyle::Kind::normal}))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(sideMargin, problemVertical, sideMargin, problemVertical + problemGap);
    layout->setSpacing(problemSpacing);
    layout->addWidget(new QNDot(theme, Theme::amber, problemDot), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(m_title);
    texts->addWidget(m_body);
    layout->addLayout(texts, 1);
    layout->addWidget(m_fix, 0, Qt::AlignVCenter);
    connect(m_fix, &QAbstractButton::clicked, this, &ProblemRowView::fixClicked);
    connect(&m_theme, &Theme::changed, this, &ProblemRowView::applyTheme);
    applyTheme();
    setRow(row);
}

void ProblemRowView::setRow(const MenuBarContent::ProblemRow& row)
{
    m_row = row;
    m_title->setText(text(row.title));
    m_body->setText(text(row.body));
    m_fix->setText(text(row.fix.label));
    setAccessibleName(text(row.title));
}

void ProblemRowView::applyTheme()
{
    m_title->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(m_title, m_theme.color(Theme::ink));
    m_body->setFont(Fonts::system(12));
    setLabelColor(m_body, m_theme.color(Theme::secondary));
    update();
}

void ProblemRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -problemGap), cornerRadius, cornerRadius);
    painter.fillPath(shape, m_theme.color(Theme::amberTint));
}

MenuBarView::MenuBarView(Theme& theme, AppModel& model, std::function<void()> quit, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_quit(std::move(quit))
    , m_title(textLabel())
    , m_status(textLabel(true))
    , m_switch(new QNSwitch(theme))
    , m_recentSection(new QWidget)
    , m_recentLabel(textLabel())
    , m_pauseItem(new MenuItem(theme, QString(), std::nullopt))
    , m_settingsItem(new MenuItem(theme, QStringLiteral("Settings…"), QStringLiteral("Ctrl+,")))
    , m_quitItem(new MenuItem(theme, QStringLiteral("Quit Quarn"), QStringLiteral("Ctrl+Q")))
{
    if (!m_quit)
        m_quit = [] { QCoreApplication::exit(0); };
    setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);

    m_problemBox = new QVBoxLayout;
    m_problemBox->setContentsMargins(0, 0, 0, 0);
    m_problemBox->setSpacing(0);
    column->addLayout(m_problemBox);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(sideMargin, headerTop, sideMargin, headerBottom);
    header->setSpacing(headerSpacing);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_title->setText(QStringLiteral("Quarn"));
    texts->addWidget(m_title);
    texts->addWidget(m_status);
    header->addLayout(texts, 1);
    header->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* recent = new QVBoxLayout(m_recentSection);
    recent->setContentsMargins(0, 0, 0, 0);
    recent->setSpacing(0);
    recent->addWidget(new MenuSeparator(theme));
    m_recentLabel->setText(QStringLiteral("Recent"));
    m_recentLabel->setContentsMargins(sideMargin, recentTop, sideMargin, recentBottom);
    recent->addWidget(m_recentLabel);
    m_recentBox = new QVBoxLayout;
    m_recentBox->setContentsMargins(0, 0, 0, 0);
    m_recentBox->setSpacing(0);
    recent->addLayout(m_recentBox);
    column->addWidget(m_recentSection);

    column->addWidget(new MenuSeparator(theme));
    column->addWidget(m_pauseItem);
    column->addWidget(m_settingsItem);
    column->addWidget(new MenuSeparator(theme));
    column->addWidget(m_quitItem);

    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { setOn(on); });
    connect(m_pauseItem, &QAbstractButton::clicked, this, &MenuBarView::pauseForAnHour);
    connect(m_settingsItem, &QAbstractButton::clicked, this, &MenuBarView::openSettings);
    connect(m_quitItem, &QAbstractButton::clicked, this, &MenuBarView::quit);

    connect(&m_model, &AppModel::changed, this, &MenuBarView::changed);
    if (UserDefaults* defaults = m_model.platform().defaults) {
        for (const std::string_view key : {MenuBarKeys::recentCount, MenuBarKeys::countInMenu})
            defaults->observe(std::string(key), this, [this] { changed(); });
    }
    connect(&m_theme, &Theme::changed, this, &MenuBarView::applyTheme);
    applyTheme();
    refresh();
}

Date MenuBarView::now() const
{
    return m_model.platform().clock->now();
}

bool MenuBarView::menuOpened(ModifierFlags held)
{
    const UserDefaults* defaults = m_model.platform().defaults;
    const bool shows
        = MenuWindowWatcher::menuOpened(m_model, defaults ? MenuBarSettings::read(*defaults) : MenuBarSettings{}, held);
    // The pause lives in the clock as well as the model: a pause for an hour
    // that ran out shows as over now.
    refresh();
    return shows;
}

void MenuBarView::changed()
{
    if (isVisible())
        refresh();
    else
        m_stale = true;
}

void MenuBarView::showEvent(QShowEvent* event)
{
    if (m_stale)
        refresh();
    QWidget::showEvent(event);
}

void MenuBarView::refresh()
{
    m_stale = false;
    const UserDefaults* defaults = m_model.platform().defaults;
    m_content = MenuBarContent::of(m_model, defaults ? MenuBarSettings::read(*defaults) : MenuBarSettings{}, now());
    showProblems(m_content.problems);
    m_status->setText(text(m_content.statusLine));
    m_switch->setChecked(m_content.isOn);
    m_switch->setAccessibleName(text(m_content.switchLabel));
    showRecent(m_content.recentShown);
    m_pauseItem->setText(text(m_content.pauseTitle));
    m_pauseItem->update();
}

void MenuBarView::showProblems(const std::vector<MenuBarContent::ProblemRow>& rows)
{
    const bool same = rows.size() == m_problemRows.size()
        && std::equal(rows.begin(), rows.end(), m_problemRows.begin(),
            [](const MenuBarContent::ProblemRow& row, const ProblemRowView* view) {
                return row.problem == view->row().problem;
            });
    if (same) {
        for (std::size_t index = 0; index < rows.size(); ++index)
            m_problemRows[index]->setRow(rows[index]);
        return;
    }
    for (QWidget* part : m_problemParts)
        discard(part);
    m_problemParts.clear();
    m_problemRows.clear();
    for (const MenuBarContent::ProblemRow& row : rows) {
        auto* view = new ProblemRowView(m_theme, row);
        connect(view, &ProblemRowView::fixClicked, this, [this, problem = row.problem] { fix(problem); });
        auto* separator = new MenuSeparator(m_theme);
        m_problemBox->addWidget(view);
        m_problemBox->addWidget(separator);
        // Shown now, so that a window that is away counts them when it opens.
        view->show();
        separator->show();
        m_problemRows.push_back(view);
        m_problemParts.push_back(view);
        m_problemParts.push_back(separator);
    }
}

void MenuBarView::showRecent(std::size_t count)
{
    const std::vector<RecentLink>& links = m_model.recentLinks();
    m_recentSection->setVisible(count > 0);
    const bool same = count == m_recentRows.size()
        && std::equal(m_recentRows.begin(), m_recentRows.end(), links.begin(),
            [](const RecentRow* row, const RecentLink& link) { return row->link().id == link.id; });
    if (!same) {
        for (RecentRow* row : m_recentRows)
            discard(row);
        m_recentRows.clear();
        for (std::size_t index = 0; index < count; ++index) {
            const RecentLink& link = links[index];
            auto* row = new RecentRow(m_theme, m_model, link, m_open.isOpen(link.id), [this, id = link.id] {
                const auto& current = m_model.recentLinks();
                const auto found = std::find_if(
                    current.begin(), current.end(), [&](const RecentLink& each) { return each.id == id; });
                if (found != current.end())
                    toggleOpen(*found);
            });
            m_recentBox->addWidget(row);
            row->show();
            m_recentRows.push_back(row);
        }
        return;
    }
    for (std::size_t index = 0; index < count; ++index) {
        m_recentRows[index]->setLink(links[index]);
        m_recentRows[index]->setOpen(m_open.isOpen(links[index].id));
    }
}

void MenuBarView::toggleOpen(const RecentLink& link)
{
    m_open.toggle(link.id);
    for (RecentRow* row : m_recentRows)
        row->setOpen(m_open.isOpen(row->link().id));
}

void MenuBarView::fix(const Problem& problem)
{
    ProblemFix::of(problem, m_model).run(m_model);
}

void MenuBarView::setOn(bool on)
{
    PauseCommand::forSwitch(on).apply(m_model);
    // Shows the model's state, whatever the click did to the switch.
    refresh();
}

void MenuBarView::pauseForAnHour()
{
    // Asked again at the click: a pause may have run out since the title was drawn.
    PauseCommand::forPauseItem(m_model.isPaused(now())).apply(m_model);
}

void MenuBarView::openSettings()
{
    if (Windows::Settings* settings = m_model.windows().settings)
        settings->show(m_model, std::nullopt);
}

void MenuBarView::quit()
{
    m_quit();
}

void MenuBarView::applyTheme()
{
    m_title->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(m_title, m_theme.color(Theme::ink));
    m_status->setFont(Fonts::system(12));
    setLabelColor(m_status, m_theme.color(Theme::secondary));
    m_recentLabel->setFont(Fonts::system(12, QFont::DemiBold));
    setLabelColor(m_recentLabel, m_theme.color(Theme::secondary));
}

} // namespace quarn
