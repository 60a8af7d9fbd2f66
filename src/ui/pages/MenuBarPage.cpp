#include "ui/pages/MenuBarPage.h"

#include "app/AppModel.h"
#include "platform/DesktopSession.h"
#include "platform/UserDefaults.h"
#include "ui/menubar/MenuBarGlyph.h"
#include "ui/menubar/QuarnGlyph.h"
#include "ui/pages/MenuBarPageState.h"
#include "ui/pages/MenuPreview.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/TwoColumns.h"
#include "ui/settings/PageChrome.h"
#include "ui/theme/Color.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

namespace Texts = MenuBarPageTexts;

constexpr int columns = 3;

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QWidget* stacked(std::initializer_list<QWidget*> widgets)
{
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QWidget* widget : widgets)
        stack->addWidget(widget);
    return block;
}

QNSwitch* makeSwitch(Theme& theme, const QString& name)
{
    auto* control = new QNSwitch(theme);
    control->setCheckable(true);
    control->setAccessibleName(name);
    return control;
}

double unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

// IconTile

IconTile::IconTile(Theme& theme, MenuBarIcon icon, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_chosen(theme.clock(), 0.0, this)
    , m_hover(theme.clock(), 0.0, this)
{
    setAccessibleName(QString::fromStdString(Texts::iconTitle(icon)));
    setCursor(Qt::PointingHandCursor);
    connect(&m_chosen, &Animated::changed, this, &IconTile::moved);
    connect(&m_hover, &Animated::changed, this, &IconTile::moved);
}

void IconTile::setChosen(bool chosen, bool animated)
{
    m_chosenTarget = chosen;
    setAccessibleDescription(chosen ? QStringLiteral("Chosen") : QString());
    if (animated)
        m_chosen.animateTo(chosen ? 1.0 : 0.0, Animation::easeOut(0.15));
    else
        m_chosen.jumpTo(chosen ? 1.0 : 0.0);
}

void IconTile::paintEvent(QPaintEvent*)
{
    // The grid draws every tile, with room for their shadows.
}

void IconTile::enterEvent(QEnterEvent*)
{
    if (isEnabled())
        m_hover.animateTo(1.0, Animation::easeOut(0.1));
}

void IconTile::leaveEvent(QEvent*)
{
    m_hover.animateTo(0.0, Animation::easeOut(0.1));
}

void IconTile::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hover.jumpTo(0.0);
    QAbstractButton::changeEvent(event);
}

// IconGrid

IconGrid::IconGrid(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const MenuBarIcon icon : MenuBarIcon::allCases()) {
        auto* tile = new IconTile(theme, icon, this);
        connect(tile, &IconTile::moved, this, qOverload<>(&QWidget::update));
        connect(tile, &QAbstractButton::clicked, this, [this, icon] { emit chosen(icon); });
        m_tiles.push_back(tile);
    }
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

int IconGrid::heightForWidth(int) const
{
    const int rows = (static_cast<int>(m_tiles.size()) + columns - 1) / columns;
    return static_cast<int>(rows * tileHeight + (rows - 1) * spacing);
}

QSize IconGrid::sizeHint() const
{
    return QSize(3 * 110, heightForWidth(0));
}

void IconGrid::setChosen(MenuBarIcon icon)
{
    // The first drawing takes the choice at once; later ones ease over.
    const bool animated = isVisible();
    for (IconTile* tile : m_tiles)
        tile->setChosen(tile->icon() == icon, animated);
}

void IconGrid::resizeEvent(QResizeEvent*)
{
    const double tileWidth = std::max(10.0, (width() - (columns - 1) * spacing) / columns);
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        const double left = column * (tileWidth + spacing);
        const double right = column == columns - 1 ? width() : left + tileWidth;
        m_tiles[i]->setGeometry(static_cast<int>(std::lround(left)), static_cast<int>(row * (tileHeight + spacing)),
            static_cast<int>(std::lround(right - left)), static_cast<int>(tileHeight));
    }
}

void IconGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const IconTile* tile : m_tiles)
        paintTile(painter, *tile);
}

void IconGrid::paintTile(QPainter& painter, const IconTile& tile)
{
    const QRectF box(tile.geometry());
    const double chosen = unit(tile.chosenAmount());
    const double hover = unit(tile.hoverAmount());
    // A faint shadow while not chosen; a softer, larger one under the pointer.
    paintShadow(painter, box, cornerRadius, 0.04 * (1.0 - chosen), 0.75, 1.0);
    paintShadow(painter, box, cornerRadius, 0.08 * hover, 6.0, 3.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::card));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);

    const QColor accent = m_theme.color(m_theme.accentColors().base);
    if (chosen < 1.0) {
        painter.setPen(QPen(withOpacity(m_theme.color(Theme::hairline), 1.0 - chosen), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
    }
    if (chosen > 0.0) {
        painter.setPen(QPen(withOpacity(accent, chosen), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    }

    const QColor content = blend(m_theme.color(Theme::ink), accent, chosen);
    const QFont font = Fonts::system(12);
    const double textHeight = std::ceil(QFontMetricsF(font).height());
    const double top = box.top() + (box.height() - (16.0 + 6.0 + textHeight)) / 2.0;
    const MenuBarGlyph::Layout glyph = MenuBarGlyph::layout(tile.icon(), 14);
    QRectF mark(QPointF(), glyph.box);
    mark.moveCenter(QPointF(box.center().x(), top + 8.0));
    if (glyph.symbol)
        Symbols::paint(painter, *glyph.symbol, mark, content, QFont::Medium);
    else
        QuarnGlyph::paint(painter, mark, content, QFont::Medium);
    painter.setFont(font);
    painter.setPen(content);
    const QRectF title(box.left() + 4, top + 22.0, box.width() - 8, textHeight);
    painter.drawText(title, Qt::AlignHCenter | Qt::AlignVCenter,
        QFontMetricsF(font).elidedText(tile.accessibleName(), Qt::ElideRight, title.width()));
}

// MenuBarPage

MenuBarPage::MenuBarPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_header(new PageHeader(theme, environment, text(Texts::title), text(Texts::subtitle)))
    , m_columns(new TwoColumns(environment, true))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_header);
    stack->addWidget(m_columns, 1);
    styleScrollBar(theme, m_columns);

    m_columns->addLeft(buildVisibility());
    for (QWidget* section : {buildIcon(), buildRecent(), buildSwitches()}) {
        auto* dim = new QGraphicsOpacityEffect(section);
        dim->setOpacity(1.0);
        section->setGraphicsEffect(dim);
        m_dimmed.push_back(section);
        m_columns->addLeft(section);
    }
    m_preview = new MenuPreview(theme, model);
    m_columns->addRight(stacked({new QNSec(theme, text(Texts::previewSection)), m_preview}));

    connect(m_model.platform().defaults, &UserDefaults::changed, this, [this](const std::string& key) {
        if (Texts::isShownKey(key))
            refresh();
    });
    refresh();
}

QWidget* MenuBarPage::buildVisibility()
{
    auto* section = new PageSection(m_theme, text(Texts::visibilitySection));
    QNRow* row = section->addRow();
    row->addWidget(new QNLabel(m_theme, text(Texts::shownRow)), 1);
    m_shown = makeSwitch(m_theme, text(Texts::shownRow));
    row->addWidget(m_shown);
    UserDefaults& defaults = *m_model.platform().defaults;
    connect(m_shown, &QAbstractButton::clicked, this, [&defaults](bool on) { Texts::setShown(defaults, on); });
    m_visibilityNote = new QNNote(m_theme, QString(), Theme::secondary);
    return stacked({section, m_visibilityNote});
}

QWidget* MenuBarPage::buildIcon()
{
    m_grid = new IconGrid(m_theme);
    UserDefaults& defaults = *m_model.platform().defaults;
    connect(m_grid, &IconGrid::chosen, this, [&defaults](MenuBarIcon icon) { Texts::setIcon(defaults, icon); });
    return stacked({new QNSec(m_theme, text(Texts::iconSection)), m_grid});
}

QWidget* MenuBarPage::buildRecent()
{
    auto* card = new QNGroup(m_theme, 0.0);
    auto* row = new QNRow(m_theme, true);
    row->addWidget(new QNLabel(m_theme, text(Texts::recentRow)), 1);
    m_recent = new QNPopup(m_theme, QString(), {std::nullopt, false, false});
    row->addWidget(m_recent);
    card->addWidget(row);
    connect(m_recent->menu(), &QMenu::aboutToShow, this, &MenuBarPage::fillRecentMenu);
    return stacked({card, new QNNote(m_theme, text(Texts::recentNote), Theme::secondary)});
}

QWidget* MenuBarPage::buildSwitches()
{
    auto* card = new QNGroup(m_theme, 0.0);
    UserDefaults& defaults = *m_model.platform().defaults;
    const auto add = [&](bool first, std::string_view title, void (*write)(UserDefaults&, bool)) {
        auto* row = new QNRow(m_theme, first);
        row->addWidget(new QNLabel(m_theme, text(title)), 1);
        QNSwitch* control = makeSwitch(m_theme, text(title));
        row->addWidget(control);
        card->addWidget(row);
        connect(control, &QAbstractButton::clicked, this, [&defaults, write](bool on) { write(defaults, on); });
        return control;
    };
    m_count = add(true, Texts::countRow, &Texts::setCountInMenu);
    m_optionClick = add(false, Texts::optionClickRow, &Texts::setOptionClickPauses);
    // What the desktop keeps from an Alt-click.
    const DesktopSession& session = desktopSession(m_model.platform());
    const DesktopSession::HeldKeys heldKeys = session.heldKeysAtTrayClick();
    m_optionClick->setEnabled(heldKeys != DesktopSession::HeldKeys::never);
    const auto note = Texts::optionClickNote(heldKeys, session.trayClickOpensMenu());
    if (!note)
        return card;
    m_optionClickNote = new QNNote(m_theme, text(*note), Theme::secondary);
    return stacked({card, m_optionClickNote});
}

void MenuBarPage::fillRecentMenu()
{
    UserDefaults& defaults = *m_model.platform().defaults;
    std::vector<MenuChoice> choices;
    for (const Texts::RecentChoice& choice : Texts::recentChoices(Texts::Settings::read(defaults).recentCount)) {
        choices.push_back({QString::fromStdString(choice.title), choice.current,
            [&defaults, count = choice.count] { Texts::setRecentCount(defaults, count); }});
    }
    fillChoiceMenu(m_recent->menu(), choices);
}

double MenuBarPage::opacityOf(const QWidget* section)
{
    const auto* dim = qobject_cast<const QGraphicsOpacityEffect*>(section->graphicsEffect());
    return dim ? dim->opacity() : 1.0;
}

void MenuBarPage::refresh()
{
    const Texts::Settings settings = Texts::Settings::read(*m_model.platform().defaults);
    m_shown->setChecked(settings.shown);
    m_visibilityNote->setText(
        text(Texts::visibilityNote(settings.shown, desktopSession(m_model.platform()).trayClickOpensMenu())));
    m_grid->setChosen(settings.icon);
    m_recent->setLabel(QString::fromStdString(Texts::recentLabel(settings.recentCount)));
    m_count->setChecked(settings.countInMenu);
    m_optionClick->setChecked(settings.optionClickPauses);
    for (QWidget* section : m_dimmed) {
        static_cast<QGraphicsOpacityEffect*>(section->graphicsEffect())->setOpacity(settings.sectionOpacity());
        section->setEnabled(settings.sectionsEnabled());
    }
    m_preview->setSettings(settings);
}

QWidget* makeMenuBarPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent)
{
    return new MenuBarPage(theme, model, environment, parent);
}

} // namespace quarn
