#include "ui/pages/BrowsersPage.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "platform/UserDefaults.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/PickerLists.h"
#include "ui/rules/FallbackPicker.h"
#include "ui/settings/PageChrome.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace quarn {

namespace {

namespace Texts = BrowsersPageTexts;

QString qtext(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

QLabel* makeLabel(Qt::TextFormat format = Qt::PlainText)
{
    auto* label = new QLabel;
    label->setTextFormat(format);
    return label;
}

// The status card's circle: green with a checkmark or amber with an
// exclamation mark, both white.
class StatusCircle : public QWidget {
public:
    static constexpr double side = 28.0;

    explicit StatusCircle(Theme& theme)
        : m_theme(theme)
    {
        setFixedSize(points(side), points(side));
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    void setStatus(bool on, std::string symbol)
    {
        m_on = on;
        m_symbol = std::move(symbol);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.color(m_on ? Theme::green : Theme::amber));
        painter.drawEllipse(QRectF(rect()));
        const double symbol = Symbols::side(12);
        QRectF box(0, 0, symbol, symbol);
        box.moveCenter(QRectF(rect()).center());
        Symbols::paint(painter, m_symbol, box, m_theme.color(Theme::white), QFont::ExtraBold);
    }

private:
    Theme& m_theme;
    bool m_on = false;
    std::string m_symbol;
};

// The twelve spokes of a small indeterminate indicator, the one at `lead`
// brightest, in `box`.
void paintSpokes(QPainter& painter, const QRectF& box, QColor ink, int lead)
{
    constexpr int spokes = 12;
    const double side = std::min(box.width(), box.height());
    QPen pen(ink, 1.4, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        const int behind = (lead - i + spokes) % spokes;
        QColor faded = ink;
        faded.setAlphaF(ink.alphaF() * static_cast<float>(std::max(0.2, 1.0 - behind * 0.075)));
        pen.setColor(faded);
        painter.setPen(pen);
        const double angle = (i * 360.0 / spokes - 90.0) * M_PI / 180.0;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(box.center() + direction * (side * 0.22), box.center() + direction * (side * 0.46));
    }
}

} // namespace

// RescanButton

RescanButton::RescanButton(Theme& theme, QWidget* parent)
    : QNButton(theme, QString(), {QNButtonStyle::Kind::normal, true, true}, parent)
    , m_theme(theme)
    , m_fade(theme.clock(), 1.0, this)
{
    connect(&m_fade, &Animated::changed, this, qOverload<>(&QWidget::update));
    m_frames.setInterval(1000 / 12);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setAccessibleName(labelText());
}

void RescanButton::setPhase(Rescan::Phase phase)
{
    if (phase == m_phase)
        return;
    m_previous = m_phase;
    m_phase = phase;
    setEnabled(phase != Rescan::Phase::scanning);
    setAccessibleName(labelText());
    m_fade.jumpTo(0.0);
    m_fade.animateTo(1.0, Animation::easeOut(0.2));
    if (phase == Rescan::Phase::scanning)
        m_frames.start();
    updateGeometry();
    update();
}

QString RescanButton::labelText() const
{
    return qtext(Rescan::label(m_phase).text);
}

double RescanButton::contentWidth(Rescan::Phase phase) const
{
    const Rescan::Label label = Rescan::label(phase);
    const double indicator = label.symbol ? Symbols::side(11) : indicatorSide;
    return indicator + spacing + QFontMetricsF(font()).horizontalAdvance(qtext(label.text));
}

QSize RescanButton::sizeHint() const
{
    // As wide as the widest phase, so the header does not shift as it changes.
    double content = 0.0;
    for (const Rescan::Phase phase : {Rescan::Phase::idle, Rescan::Phase::scanning, Rescan::Phase::done})
        content = std::max(content, contentWidth(phase));
    const QNButtonStyle style = buttonStyle();
    return QSize(static_cast<int>(std::ceil(content + 2.0 * style.horizontalPadding())), points(style.height()));
}

void RescanButton::paintLabel(QPainter& painter, Rescan::Phase phase, double opacity) const
{
    if (opacity <= 0.0)
        return;
    const Rescan::Label label = Rescan::label(phase);
    const QColor ink = look().text;
    const double indicator = label.symbol ? Symbols::side(11) : indicatorSide;
    const double start = (width() - contentWidth(phase)) / 2.0;
    const QRectF box(start, (height() - indicator) / 2.0, indicator, indicator);
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (label.symbol) {
        Symbols::paint(painter, *label.symbol, box, label.green ? m_theme.color(Theme::green) : ink, QFont::Bold);
    } else {
        const auto since
            = std::chrono::duration_cast<std::chrono::milliseconds>(m_theme.clock().monotonicNow().time_since_epoch());
        paintSpokes(painter, box, ink, static_cast<int>((since.count() / (1000 / 12)) % 12));
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(
        QRectF(box.right() + spacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, qtext(label.text));
    painter.restore();
}

void RescanButton::paintEvent(QPaintEvent* event)
{
    // The chrome alone: the button has no text or symbol of its own.
    QNButton::paintEvent(event);
    const double fade = std::clamp(m_fade.value(), 0.0, 1.0);
    if (m_phase != Rescan::Phase::scanning && !m_fade.isAnimating())
        m_frames.stop();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look().opacity);
    paintLabel(painter, m_previous, 1.0 - fade);
    paintLabel(painter, m_phase, fade);
}

// DefaultStatusRow

DefaultStatusRow::DefaultStatusRow(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_circle(new StatusCircle(theme))
    , m_title(makeLabel())
    , m_sub(makeLabel())
    , m_makeDefault(new QNButton(theme, QStringLiteral("Make Default"), {QNButtonStyle::Kind::normal, false, false}))
{
    setMinimumHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    row->addWidget(m_circle, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 8, 0, 8);
    lines->setSpacing(1);
    m_sub->setWordWrap(true);
    lines->addWidget(m_title);
    lines->addWidget(m_sub);
    row->addLayout(lines, 1);
    row->addWidget(m_makeDefault, 0, Qt::AlignVCenter);
    connect(&m_theme, &Theme::changed, this, &DefaultStatusRow::applyTheme);
    applyTheme();
}

void DefaultStatusRow::setStatus(const Texts::DefaultStatus& status)
{
    m_status = status;
    static_cast<StatusCircle*>(m_circle)->setStatus(status.isDefault, status.symbol);
    m_title->setText(QString::fromStdString(status.title));
    m_sub->setText(QString::fromStdString(status.sub));
    m_makeDefault->setVisible(status.offersMakeDefault);
}

void DefaultStatusRow::applyTheme()
{
    m_title->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(m_title, m_theme.color(Theme::ink));
    m_sub->setFont(Fonts::system(12));
    setLabelColor(m_sub, m_theme.color(Theme::secondary));
}

// ProfileRowView

ProfileRowView::ProfileRowView(Theme& theme, QWidget* parent)
    : QNRow(theme, false, QNRow::defaultMinHeight, 56.0, parent)
    , m_theme(theme)
    , m_identity(new QWidget)
    , m_dim(new QGraphicsOpacityEffect(m_identity))
    , m_dot(new QNDot(theme, Theme::faint, 9))
    , m_name(new QNElidedText)
    , m_id(new QNElidedText)
    , m_status(makeLabel())
    , m_switch(new QNSwitch(theme))
{
    auto* identity = new QHBoxLayout(m_identity);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(points(QNRow::spacing));
    identity->addWidget(m_dot, 0, Qt::AlignVCenter);
    identity->addWidget(m_name, 0, Qt::AlignVCenter);
    // The name gives way to the identifier, short as it is, as a browser's
    // name gives way to its version.
    m_id->setSizePolicy(QSizePolicy::Fixed, m_id->sizePolicy().verticalPolicy());
    identity->addWidget(m_id, 0, Qt::AlignVCenter);
    m_dim->setOpacity(1.0);
    m_dim->setEnabled(false);
    m_identity->setGraphicsEffect(m_dim);
    addWidget(m_identity);
    addStretch();
    addWidget(m_status);
    m_switch->setCheckable(true);
    addWidget(m_switch);
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { emit shownChosen(m_row.key, on); });
    connect(&m_theme, &Theme::changed, this, &ProfileRowView::applyTheme);
    applyTheme();
}

void ProfileRowView::setRow(const Texts::ProfileRow& row)
{
    m_row = row;
    m_dot->setColor(row.dot);
    m_name->setText(QString::fromStdString(row.name));
    m_id->setText(QString::fromStdString(row.id));
    m_id->setVisible(!row.id.empty());
    m_status->setText(QString::fromStdString(row.status));
    m_switch->setChecked(row.shown);
    m_switch->setAccessibleName(QString::fromStdString(row.accessibleName));
    m_dim->setOpacity(row.opacity);
    m_dim->setEnabled(row.opacity < 1.0);
}

double ProfileRowView::identityOpacity() const
{
    return m_dim->isEnabled() ? m_dim->opacity() : 1.0;
}

void ProfileRowView::applyTheme()
{
    m_name->setFont(Fonts::system(13, QFont::Medium));
    setLabelColor(m_name, m_theme.color(Theme::ink));
    m_id->setFont(Fonts::system(11));
    setLabelColor(m_id, m_theme.color(Theme::tertiary));
    m_status->setFont(Fonts::system(12));
    setLabelColor(m_status, m_theme.color(Theme::tertiary));
}

// BrowserTile

BrowserTile::BrowserTile(Theme& theme, AppModel& model, const BrowserApp& app, QWidget* parent)
    : QNGroup(theme, 0.0, parent)
    , m_theme(theme)
    , m_model(model)
    , m_app(app)
    , m_version(QString::fromStdString(Texts::shortVersion(app.version)))
    , m_body(Texts::tileBody(app, model.profiles()))
    , m_tile(new AppTile(theme, model, app.id, 32))
    , m_name(new QNElidedText(QString::fromStdString(app.name)))
    , m_versionLabel(makeLabel())
    , m_identifier(new QNElidedText(QString::fromStdString(app.id)))
    , m_usage(makeLabel())
{
    auto* header = new QWidget;
    header->setMinimumHeight(54);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 9, 0, 9);
    lines->setSpacing(1);
    // The name and the version as one line, a space apart: the name gives
    // way to the version.
    auto* nameAndVersion = new QHBoxLayout;
    nameAndVersion->setSpacing(static_cast<int>(std::lround(QFontMetricsF(Fonts::system(13)).horizontalAdvance(' '))));
    nameAndVersion->addWidget(m_name);
    m_versionLabel->setText(m_version);
    nameAndVersion->addWidget(m_versionLabel);
    nameAndVersion->addStretch(1);
    lines->addLayout(nameAndVersion);
    lines->addWidget(m_identifier);
    row->addLayout(lines, 1);
    row->addWidget(m_usage, 0, Qt::AlignVCenter);
    addWidget(header);

    switch (m_body.kind) {
    case Texts::TileBody::Kind::profiles: {
        m_profileList = model.profiles().at(app.id);
        for (std::size_t i = 0; i < m_profileList.size(); ++i) {
            auto* profile = new ProfileRowView(theme);
            connect(profile, &ProfileRowView::shownChosen, this, &BrowserTile::shownChosen);
            m_profiles.push_back(profile);
            addWidget(profile);
        }
        break;
    }
    case Texts::TileBody::Kind::note: {
        auto* note = new QNRow(theme, false, QNRow::defaultMinHeight, 56.0);
        m_note = makeLabel();
        m_note->setWordWrap(true);
        m_note->setText(QString::fromStdString(m_body.note));
        m_note->setContentsMargins(0, 6, 6, 6);
        note->addWidget(m_note, 1);
        addWidget(note);
        break;
    }
    case Texts::TileBody::Kind::nothing:
        break;
    }
    connect(&m_theme, &Theme::changed, this, &BrowserTile::applyTheme);
    applyTheme();
    refresh();
}

QString BrowserTile::nameLine() const
{
    return QString::fromStdString(m_app.name) + QStringLiteral(" ") + m_version;
}

QString BrowserTile::noteText() const
{
    return m_note ? m_note->text() : QString();
}

void BrowserTile::refresh()
{
    m_usage->setText(QString::fromStdString(
        Texts::usage(m_model.rules(), m_app.id, standsFor(m_model.platform(), Target::safari().app))));
    const std::string hidden = m_model.platform().defaults->text(std::string(PickerKeys::hidden)).value_or("");
    for (std::size_t i = 0; i < m_profiles.size(); ++i)
        m_profiles[i]->setRow(Texts::profileRow(m_app.id, m_profileList[i], i, hidden));
}

void BrowserTile::applyTheme()
{
    m_name->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(m_name, m_theme.color(Theme::ink));
    m_versionLabel->setFont(Fonts::system(13));
    setLabelColor(m_versionLabel, m_theme.color(Theme::tertiary));
    m_identifier->setFont(Fonts::system(11));
    setLabelColor(m_identifier, m_theme.color(Theme::tertiary));
    m_usage->setFont(Fonts::system(12));
    setLabelColor(m_usage, m_theme.color(Theme::secondary));
    if (m_note) {
        m_note->setFont(Fonts::system(12));
        setLabelColor(m_note, m_theme.color(Theme::secondary));
    }
}

// BrowsersPage

BrowsersPage::BrowsersPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_rescan(*model.platform().scheduler, [&model] { model.refreshBrowsers(); })
    , m_header(new PageHeader(theme, environment, qtext(Texts::title), qtext(Texts::subtitle)))
    , m_rescanButton(new RescanButton(theme))
    , m_column(new PageColumn(columnWidth))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_header);
    stack->addWidget(m_column, 1);
    styleScrollBar(theme, m_column);
    m_header->addTrailing(m_rescanButton);
    m_rescan.setOnChange([this](Rescan::Phase phase) { m_rescanButton->setPhase(phase); });
    connect(m_rescanButton, &QAbstractButton::clicked, this, [this] { m_rescan.press(); });

    buildStatus();
    m_tileBlock = new QWidget;
    m_tileLayout = new QVBoxLayout(m_tileBlock);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setSpacing(points(PageColumn::spacing));
    m_column->addWidget(m_tileBlock);
    auto* empty = new QNGroup(theme, 0.0);
    auto* emptyRow = new QNRow(theme, true);
    auto* emptyText = new QNLabel(theme, qtext(Texts::noBrowser));
    emptyText->titleLabel()->setWordWrap(true);
    emptyText->setContentsMargins(0, 8, 0, 8);
    emptyRow->addWidget(emptyText, 1);
    empty->addWidget(emptyRow);
    m_noBrowser = empty;
    m_column->addWidget(m_noBrowser);
    buildTiles();
    buildProfileFailure();

    connect(&m_model, &AppModel::browsersChanged, this, &BrowsersPage::buildTiles);
    connect(&m_model, &AppModel::profilesChanged, this, &BrowsersPage::buildTiles);
    connect(&m_model, &AppModel::rulesChanged, this, &BrowsersPage::refresh);
    connect(&m_model, &AppModel::isDefaultChanged, this, &BrowsersPage::refresh);
    connect(m_model.platform().defaults, &UserDefaults::changed, this, [this](const std::string& key) {
        if (key == PickerKeys::hidden || key == ProfileFailure::key)
            refresh();
    });
    refresh();
}

QScrollArea* BrowsersPage::column() const
{
    return m_column;
}

void BrowsersPage::buildStatus()
{
    auto* card = new QNGroup(m_theme, 0.0);
    m_status = new DefaultStatusRow(m_theme);
    card->addWidget(m_status);
    connect(m_status->makeDefaultButton(), &QAbstractButton::clicked, this, [this] { m_model.makeDefault(); });
    auto* fallback = new QNRow(m_theme, false, QNRow::defaultMinHeight, 54.0);
    auto* fallbackLabel = new QNLabel(m_theme, qtext(Texts::fallbackRow));
    // The label keeps its line; a long name in the pop-up gives way instead.
    fallbackLabel->titleLabel()->setWordWrap(false);
    fallback->addWidget(fallbackLabel, 1);
    m_fallback = new FallbackPicker(m_theme, m_model);
    fallback->addWidget(m_fallback);
    card->addWidget(fallback);
    m_column->addWidget(card);
}

void BrowsersPage::buildTiles()
{
    // Later: a tile's own switch may be what led here.
    for (BrowserTile* tile : m_tiles) {
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    for (const BrowserApp& app : m_model.browsers()) {
        auto* tile = new BrowserTile(m_theme, m_model, app);
        connect(tile, &BrowserTile::shownChosen, this, [this](const std::string& key, bool shown) {
            PickerLists::setShown(*m_model.platform().defaults, key, shown);
        });
        m_tiles.push_back(tile);
        m_tileLayout->addWidget(tile);
    }
    m_tileBlock->setVisible(!m_tiles.empty());
    m_noBrowser->setVisible(m_tiles.empty());
    refresh();
}

void BrowsersPage::buildProfileFailure()
{
    m_failureBlock = new QWidget;
    auto* stack = new QVBoxLayout(m_failureBlock);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* card = new QNGroup(m_theme, 0.0);
    auto* row = new QNRow(m_theme, true);
    row->addWidget(new QNLabel(m_theme, qtext(Texts::profileFailureRow)), 1);
    m_failurePopup = new QNPopup(m_theme, QString(), {std::nullopt, false, false});
    row->addWidget(m_failurePopup);
    card->addWidget(row);
    stack->addWidget(card);
    m_failureNote = new QNNote(m_theme, QString(), Theme::secondary);
    stack->addWidget(m_failureNote);
    m_column->addWidget(m_failureBlock);
    connect(m_failurePopup->menu(), &QMenu::aboutToShow, this, &BrowsersPage::fillProfileFailureMenu);
}

void BrowsersPage::fillProfileFailureMenu()
{
    UserDefaults& defaults = *m_model.platform().defaults;
    const auto block = Texts::profileFailureBlock(
        m_model.browsers(), ProfileFailure::read(defaults), appName(m_model.platform(), m_model.rules().fallback.app));
    if (!block)
        return;
    std::vector<MenuChoice> choices;
    for (const auto& item : block->items) {
        const ProfileFailure choice = item.choice;
        choices.push_back({QString::fromStdString(item.title), item.current,
            [&defaults, choice] { defaults.set(std::string(ProfileFailure::key), choice.rawValue()); }});
    }
    fillChoiceMenu(m_failurePopup->menu(), choices);
}

void BrowsersPage::refresh()
{
    const Platform& platform = m_model.platform();
    m_status->setStatus(Texts::defaultStatus(m_model.isDefault()));
    for (BrowserTile* tile : m_tiles)
        tile->refresh();
    if (!m_failureBlock)
        return;
    const auto block = Texts::profileFailureBlock(
        m_model.browsers(), ProfileFailure::read(*platform.defaults), appName(platform, m_model.rules().fallback.app));
    m_failureBlock->setVisible(block.has_value());
    if (block) {
        m_failurePopup->setLabel(QString::fromStdString(block->label));
        m_failureNote->setText(QString::fromStdString(block->detail));
    }
}

QWidget* makeBrowsersPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
{
    return new BrowsersPage(theme, model, environment, parent);
}

} // namespace quarn
