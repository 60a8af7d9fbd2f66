#include "ui/rules/TrySection.h"

#include "app/AppModel.h"
#include "ui/rules/RuleInspectorState.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/DrawnItems.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/SmallControls.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

constexpr double pillPadding = 7.0;
constexpr double leadingPad = 6.0;
constexpr double trailingPad = 10.0;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QFont pillFont()
{
    return Fonts::system(11, QFont::DemiBold);
}

// A row of the link group: its content 10 in from either side, a fixed
// height, and a divider along its top when it is not the first.
class LinkGroupRow : public QWidget {
public:
    LinkGroupRow(Theme& theme, double height, bool divider)
        : m_theme(theme)
        , m_divider(divider)
        , m_layout(new QHBoxLayout(this))
    {
        m_layout->setContentsMargins(10, 0, 10, 0);
        m_layout->setSpacing(8);
        setFixedHeight(static_cast<int>(height));
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    QHBoxLayout* row() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_divider)
            QPainter(this).fillRect(QRectF(0, 0, width(), 0.5), m_theme.color(Theme::divider));
    }

private:
    Theme& m_theme;
    bool m_divider;
    QHBoxLayout* m_layout;
};

// A row of the rule list as assistive technology sees it: its label and
// its verdict.
class GateRowAccessible : public DrawnItemAccessible<GateList> {
public:
    using DrawnItemAccessible::DrawnItemAccessible;

    QAccessible::Role role() const override { return QAccessible::ListItem; }

protected:
    int itemCount() const override { return int(owner()->gates().size()); }
    QString itemName() const override { return owner()->rowName(index()); }
    QRectF itemFrame() const override { return owner()->rowRect(index()); }
};

class GateListAccessible : public DrawnItemsAccessible<GateRowAccessible> {
public:
    explicit GateListAccessible(GateList* list)
        : DrawnItemsAccessible(list, QAccessible::List)
    {
    }

    int childCount() const override { return int(owner()->gates().size()); }
};

QAccessibleInterface* gateListAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("quarn::GateList") && object && object->isWidgetType())
        return new GateListAccessible(static_cast<GateList*>(object));
    return nullptr;
}

} // namespace

GateList::GateList(Theme& theme, AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
{
    static const bool installed = [] {
        QAccessible::installFactory(gateListAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
    const auto redraw = [this] {
        m_tiles.clear();
        update();
    };
    connect(&m_theme, &Theme::changed, this, redraw);
    connect(&model, &AppModel::changed, this, redraw);
}

GateList::~GateList() = default;

void GateList::setGates(std::vector<Gate> gates)
{
    if (gates == m_gates)
        return;
    if (gates.size() == m_gates.size()) {
        // Only the rows from the first to the last that changed are drawn
        // again.
        const auto first = std::mismatch(gates.begin(), gates.end(), m_gates.begin()).first - gates.begin();
        const auto last = gates.rend() - std::mismatch(gates.rbegin(), gates.rend(), m_gates.rbegin()).first;
        update(rowRect(int(first)).united(rowRect(int(last) - 1)).toAlignedRect());
        m_gates = std::move(gates);
    } else {
        m_gates = std::move(gates);
        setFixedHeight(static_cast<int>(rowHeight * double(m_gates.size())));
        update();
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QRectF GateList::rowRect(int index) const
{
    return QRectF(0.0, rowHeight * index, width(), rowHeight);
}

QSize GateList::sizeHint() const
{
    return QSize(260, height());
}

QSize GateList::minimumSizeHint() const
{
    return QSize(static_cast<int>(leadingPad + badgeWidth + 2 * spacing + tileSize + trailingPad), height());
}

QString GateList::rowName(int index) const
{
    if (index < 0 || index >= int(m_gates.size()))
        return {};
    const Gate& gate = m_gates[std::size_t(index)];
    return text(gate.label + ", " + gate.pill);
}

double GateList::labelLeft()
{
    return leadingPad + badgeWidth + spacing + tileSize + spacing;
}

QRectF GateList::pillRect(int index) const
{
    if (index < 0 || index >= int(m_gates.size()))
        return {};
    return pillRect(m_gates[std::size_t(index)]);
}

QRectF GateList::pillRect(const Gate& gate) const
{
    // A long pill ("Not from" an app with a long name) leaves the label at
    // least half of the room beside the tile, and is cut short itself.
    const double room = std::max(0.0, width() - trailingPad - 4.0 - labelLeft());
    const double label = QFontMetricsF(Fonts::system(12)).horizontalAdvance(text(gate.label));
    const double wanted = std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(text(gate.pill))) + 2.0 * pillPadding;
    const double pill = std::min(wanted, std::max(room / 2.0, room - label));
    return QRectF(width() - trailingPad - pill, (rowHeight - pillHeight) / 2.0, pill, pillHeight);
}

const QImage& GateList::tile(const std::string& app, qreal ratio)
{
    const auto key = std::pair(app, ratio);
    if (const auto found = m_tiles.find(key); found != m_tiles.end())
        return found->second;
    AppTile*& widget = m_tileWidgets[app];
    if (!widget) {
        widget = new AppTile(m_theme, m_model, app, tileSize, this);
        widget->hide();
    }
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return m_tiles[key] = image;
}

void GateList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    const int count = int(m_gates.size());
    const int first = std::clamp(int(std::floor(exposed.top() / rowHeight)), 0, count);
    const int last = std::clamp(int(std::ceil((exposed.bottom() + 1) / rowHeight)), 0, count);
    for (int i = first; i < last; ++i) {
        painter.save();
        painter.translate(0.0, rowHeight * i);
        painter.setClipRect(QRectF(0.0, 0.0, width(), rowHeight));
        paintGate(painter, m_gates[std::size_t(i)]);
        painter.restore();
    }
}

void GateList::paintGate(QPainter& painter, const Gate& gate)
{
    painter.setOpacity(gate.opacity);
    const double h = rowHeight;
    if (gate.hit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.color(Theme::hover));
        painter.drawRoundedRect(QRectF(0.0, 0.0, width(), h), 6, 6);
    }

    const QColor accent = m_theme.color(m_theme.accentColors().base);
    const double badgeCentre = leadingPad + badgeWidth / 2.0;
    if (gate.rail)
        painter.fillRect(QRectF(badgeCentre - 1.0, 0, 2.0, h), gate.railOn ? accent : m_theme.color(Theme::borderSoft));
    const QRectF circle(badgeCentre - 8.0, h / 2.0 - 8.0, 16.0, 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gate.hit ? accent : m_theme.color(Theme::well));
    painter.drawEllipse(circle);
    painter.setFont(Fonts::system(10, QFont::Bold));
    painter.setPen(gate.hit ? m_theme.color(Theme::white) : m_theme.color(Theme::secondary));
    painter.drawText(circle, Qt::AlignCenter, text(gate.number));

    const double tileLeft = leadingPad + badgeWidth + spacing;
    painter.drawImage(QPointF(tileLeft, (h - tileSize) / 2.0), tile(gate.app, painter.device()->devicePixelRatioF()));

    // The pill at the trailing end.
    const QRectF pillRect = this->pillRect(gate);
    const double pill = pillRect.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gate.good ? m_theme.color(Theme::greenTint) : m_theme.color(Theme::well));
    painter.drawRoundedRect(pillRect, pillHeight / 2.0, pillHeight / 2.0);
    const bool idle = gate.pill == "Not reached" || gate.pill == "Waiting";
    painter.setPen(gate.good ? m_theme.color(Theme::greenText)
            : idle           ? m_theme.color(Theme::tertiary)
                             : m_theme.color(Theme::label));
    painter.setFont(pillFont());
    painter.drawText(pillRect, Qt::AlignCenter | Qt::TextSingleLine,
        QFontMetricsF(pillFont()).elidedText(text(gate.pill), Qt::ElideRight, std::max(0.0, pill - 2.0 * pillPadding)));

    // The label takes what is left, leaving at least 4 before the pill.
    const QFont labelFont = Fonts::system(12);
    const double labelWidth = std::max(0.0, pillRect.left() - 4.0 - labelLeft());
    painter.setFont(labelFont);
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(QRectF(labelLeft(), 0, labelWidth, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(labelFont).elidedText(text(gate.label), Qt::ElideRight, labelWidth));
}

TrySection::TrySection(Theme& theme, AppModel& model, RuleDrafts& drafts, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_drafts(drafts)
    , m_explanation(new QLabel(QString::fromUtf8(explanation)))
    , m_fromLabel(new QLabel(QStringLiteral("From")))
    , m_source(new QNPopup(theme, QString(), {std::nullopt, true, false}))
    , m_linkSymbol(new SymbolMark(theme, "link", 11, Theme::tertiary, QFont::DemiBold))
    , m_link(new QNTextField(theme, QStringLiteral("https://"), 13, [] {}))
    , m_tile(new AppTile(theme, model, AppTile::everythingElse, 20))
    , m_title(new QNElidedText)
    , m_detail(new QNElidedText)
    , m_unwrapped(new QNElidedText)
    , m_checked(new QLabel(QStringLiteral("Checked top to bottom")))
    , m_list(new QNGroup(theme, 4.0))
    , m_gates(new GateList(theme, model))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The explanation sits 4 closer to the heading than a group would.
    auto* heading = new QNSec(theme, QStringLiteral("Try a link"));
    heading->setContentsMargins(2, 0, 0, 4);
    column->addWidget(heading);
    m_explanation->setWordWrap(true);
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setContentsMargins(2, 0, 2, 8);
    column->addWidget(m_explanation);

    auto* links = new QNGroup(theme, 0.0);
    auto* fromRow = new LinkGroupRow(theme, 38, false);
    m_fromLabel->setFixedWidth(36);
    fromRow->row()->addWidget(m_fromLabel);
    fromRow->row()->addWidget(m_source);
    fromRow->row()->addStretch(1);
    links->addWidget(fromRow);
    auto* linkRow = new LinkGroupRow(theme, 30, true);
    linkRow->row()->addWidget(m_linkSymbol);
    m_link->setAccessibleName(QStringLiteral("Link to try"));
    linkRow->row()->addWidget(m_link, 1);
    links->addWidget(linkRow);
    column->addWidget(links);

    auto* result = new QWidget;
    auto* resultRow = new QHBoxLayout(result);
    resultRow->setContentsMargins(2, 10, 2, 8);
    resultRow->setSpacing(8);
    resultRow->addWidget(m_tile, 0, Qt::AlignVCenter);
    // A target named like an e-mail address is cut short, not widening the inspector.
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(m_title);
    lines->addWidget(m_detail);
    resultRow->addLayout(lines, 1);
    column->addWidget(result);

    // The line draws over its whole rectangle: the space around it is its box's.
    auto* unwrapped = new QWidget;
    auto* unwrappedBox = new QVBoxLayout(unwrapped);
    unwrappedBox->setContentsMargins(2, 0, 2, 8);
    unwrappedBox->addWidget(m_unwrapped);
    column->addWidget(unwrapped);
    m_checked->setContentsMargins(2, 0, 2, 6);
    column->addWidget(m_checked);
    m_list->addWidget(m_gates);
    column->addWidget(m_list);

    connect(m_link, &QLineEdit::textEdited, this, [this](const QString& typed) {
        m_drafts.tryURL = typed.toStdString();
        refresh();
    });
    connect(m_source->menu(), &QMenu::aboutToShow, this, &TrySection::fillMenu);
    connect(&m_theme, &Theme::changed, this, &TrySection::applyTheme);
    applyTheme();
    refresh();
}

void TrySection::setRuleIndex(int ruleIndex)
{
    m_ruleIndex = ruleIndex;
    refresh();
}

void TrySection::refresh()
{
    if (m_link->text().toStdString() != m_drafts.tryURL)
        m_link->setText(text(m_drafts.tryURL));
    showSource();
    m_outcome = TryOutcome::of(m_model, m_ruleIndex, m_drafts.tryURL, m_drafts.tryFrom);
    if (m_tile->id() != m_outcome.tile)
        m_tile->setId(m_outcome.tile);
    m_title->setText(text(m_outcome.title));
    m_detail->setText(text(m_outcome.detail));
    m_unwrapped->parentWidget()->setVisible(m_outcome.unwrapped.has_value());
    m_unwrapped->setText(text(m_outcome.unwrapped.value_or(std::string())));
    m_gates->setGates(m_outcome.gates);
}

void TrySection::showSource()
{
    const std::string& from = m_drafts.tryFrom;
    if (from == m_shownSource && (m_source->labelWidget() || from == Try::unknown))
        return;
    m_shownSource = from;
    if (from == Try::unknown) {
        m_source->setLabel(QStringLiteral("Unknown app"));
    } else if (auto* label = qobject_cast<QNAppLabel*>(m_source->labelWidget())) {
        label->setId(from);
    } else {
        m_source->setLabelWidget(new QNAppLabel(m_theme, m_model, from, std::nullopt, 16));
    }
    m_source->setAccessibleName(QStringLiteral("Comes from"));
    m_source->updateGeometry();
}

void TrySection::fillMenu()
{
    QMenu* menu = m_source->menu();
    menu->clear();
    for (const std::string& id : Try::sources(m_model, m_drafts.tryFrom)) {
        QAction* action = menu->addAction(text(Try::sourceTitle(m_model.platform(), id)));
        connect(action, &QAction::triggered, this, [this, id] { chooseSource(id); });
    }
}

void TrySection::chooseSource(const std::string& id)
{
    m_drafts.tryFrom = id;
    refresh();
}

void TrySection::applyTheme()
{
    m_explanation->setFont(Fonts::system(11.5));
    setLabelColor(m_explanation, m_theme.color(Theme::secondary));
    m_fromLabel->setFont(Fonts::system(12));
    setLabelColor(m_fromLabel, m_theme.color(Theme::secondary));
    m_title->setFont(Fonts::system(13, QFont::DemiBold));
    setLabelColor(m_title, m_theme.color(Theme::ink));
    m_detail->setFont(Fonts::system(12));
    setLabelColor(m_detail, m_theme.color(Theme::secondary));
    m_unwrapped->setFont(Fonts::system(12));
    setLabelColor(m_unwrapped, m_theme.color(Theme::secondary));
    m_checked->setFont(Fonts::system(11, QFont::DemiBold));
    setLabelColor(m_checked, m_theme.color(Theme::secondary));
}

} // namespace quarn
