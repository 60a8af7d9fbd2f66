#include "ui/rules/TrySection.h"

#include "app/AppModel.h"
#include "ui/rules/RuleInspectorState.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/SmallControls.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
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

} // namespace

GateRow::GateRow(Theme& theme, AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_tile(new AppTile(theme, model, std::string(), tileSize, this))
{
    m_tile->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(rowHeight));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    connect(&model, &AppModel::changed, this, qOverload<>(&QWidget::update));
}

void GateRow::setGate(const Gate& gate)
{
    if (gate.app != m_tile->id())
        m_tile->setId(gate.app);
    m_gate = gate;
    setAccessibleName(text(gate.label + ", " + gate.pill));
    update();
}

QSize GateRow::sizeHint() const
{
    return QSize(260, static_cast<int>(rowHeight));
}

QSize GateRow::minimumSizeHint() const
{
    return QSize(
        static_cast<int>(leadingPad + badgeWidth + 2 * spacing + tileSize + trailingPad), static_cast<int>(rowHeight));
}

double GateRow::pillWidth() const
{
    return std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(text(m_gate.pill))) + 2.0 * pillPadding;
}

double GateRow::labelLeft()
{
    return leadingPad + badgeWidth + spacing + tileSize + spacing;
}

QRectF GateRow::pillRect() const
{
    // A long pill ("Not from" an app with a long name) leaves the label at
    // least half of the room beside the tile, and is cut short itself.
    const double room = std::max(0.0, width() - trailingPad - 4.0 - labelLeft());
    const double label = QFontMetricsF(Fonts::system(12)).horizontalAdvance(text(m_gate.label));
    const double pill = std::min(pillWidth(), std::max(room / 2.0, room - label));
    return QRectF(width() - trailingPad - pill, (height() - pillHeight) / 2.0, pill, pillHeight);
}

void GateRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_gate.opacity);
    const double h = height();
    if (m_gate.hit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.color(Theme::hover));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

    const QColor accent = m_theme.color(m_theme.accentColors().base);
    const double badgeCentre = leadingPad + badgeWidth / 2.0;
    if (m_gate.rail)
        painter.fillRect(
            QRectF(badgeCentre - 1.0, 0, 2.0, h), m_gate.railOn ? accent : m_theme.color(Theme::borderSoft));
    const QRectF circle(badgeCentre - 8.0, h / 2.0 - 8.0, 16.0, 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_gate.hit ? accent : m_theme.color(Theme::well));
    painter.drawEllipse(circle);
    painter.setFont(Fonts::system(10, QFont::Bold));
    painter.setPen(m_gate.hit ? m_theme.color(Theme::white) : m_theme.color(Theme::secondary));
    painter.drawText(circle, Qt::AlignCenter, text(m_gate.number));

    const double tileLeft = leadingPad + badgeWidth + spacing;
    // The tile is drawn into a picture first, so that it takes the row's opacity.
    const qreal ratio = painter.device()->devicePixelRatioF();
    QImage tile(m_tile->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    m_tile->render(&tile, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.drawImage(QPointF(tileLeft, (h - tileSize) / 2.0), tile);

    // The pill at the trailing end.
    const QRectF pillRect = this->pillRect();
    const double pill = pillRect.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_gate.good ? m_theme.color(Theme::greenTint) : m_theme.color(Theme::well));
    painter.drawRoundedRect(pillRect, pillHeight / 2.0, pillHeight / 2.0);
    const bool idle = m_gate.pill == "Not reached" || m_gate.pill == "Waiting";
    painter.setPen(m_gate.good ? m_theme.color(Theme::greenText)
            : idle             ? m_theme.color(Theme::tertiary)
                               : m_theme.color(Theme::label));
    painter.setFont(pillFont());
    painter.drawText(pillRect, Qt::AlignCenter | Qt::TextSingleLine,
        QFontMetricsF(pillFont())
            .elidedText(text(m_gate.pill), Qt::ElideRight, std::max(0.0, pill - 2.0 * pillPadding)));

    // The label takes what is left, leaving at least 4 before the pill.
    const QFont labelFont = Fonts::system(12);
    const double labelWidth = std::max(0.0, pillRect.left() - 4.0 - labelLeft());
    painter.setFont(labelFont);
    painter.setPen(m_theme.color(Theme::ink));
    painter.drawText(QRectF(labelLeft(), 0, labelWidth, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(labelFont).elidedText(text(m_gate.label), Qt::ElideRight, labelWidth));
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

    while (m_gates.size() > m_outcome.gates.size()) {
        delete m_gates.back();
        m_gates.pop_back();
    }
    while (m_gates.size() < m_outcome.gates.size()) {
        auto* row = new GateRow(m_theme, m_model);
        m_list->addWidget(row);
        m_gates.push_back(row);
    }
    for (std::size_t i = 0; i < m_gates.size(); ++i)
        m_gates[i]->setGate(m_outcome.gates[i]);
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
