#include "ui/rules/MatchSection.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "ui/rules/FlowLayout.h"
#include "ui/rules/InspectorMotion.h"
#include "ui/rules/MatchEditing.h"
#include "ui/rules/Reveal.h"
#include "ui/rules/RuleInspectorState.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNPopup.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace quarn {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// A focus that leaves with the window or for a menu comes back to the field
// where it was: nothing is committed for it.
bool leavesTheField(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

DraftField::DraftField(Theme& theme, std::function<void()> onSubmit, QWidget* parent)
    : QNTextField(theme, QString(), 13, std::move(onSubmit), parent)
{
    setFixedHeight(static_cast<int>(fieldHeight));
    setMinimumWidth(static_cast<int>(minimumWidth));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DraftField::sizeHint() const
{
    return QSize(static_cast<int>(minimumWidth), static_cast<int>(fieldHeight));
}

void DraftField::keyPressEvent(QKeyEvent* event)
{
    // Backspace only: forward Delete takes what follows the caret, never a chip.
    if (event->key() == Qt::Key_Backspace && onDelete && onDelete()) {
        event->accept();
        return;
    }
    QNTextField::keyPressEvent(event);
}

void DraftField::focusInEvent(QFocusEvent* event)
{
    QNTextField::focusInEvent(event);
    if (onFocus && leavesTheField(event->reason()))
        onFocus(true);
}

void DraftField::focusOutEvent(QFocusEvent* event)
{
    QNTextField::focusOutEvent(event);
    if (onFocus && leavesTheField(event->reason()))
        onFocus(false);
}

ValueEditor::ValueEditor(Theme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_flow(new FlowLayout(spacing, this))
    , m_focus(theme.clock(), 0.0)
{
    const int inset = static_cast<int>(padding);
    m_flow->setContentsMargins(inset, inset, inset, inset);
    setMinimumHeight(static_cast<int>(minimumHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&m_focus, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    if (parent)
        new ShadowUnder(this, [this] { return ShadowShape{QRectF(rect()), cornerRadius, 0.05, 0.5, 1.0}; });
}

void ValueEditor::setFocused(bool focused)
{
    m_focus.animateTo(focused ? 1.0 : 0.0, InspectorMotion::focusChange());
    update();
}

void ValueEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.color(Theme::control));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);

    // The edge widens into the accent as focus comes.
    const double amount = m_focus.value();
    const QColor edge = blend(m_theme.color(Theme::border), m_theme.color(m_theme.accentColors().base), amount);
    const double width = 0.5 + amount;
    const double inset = width / 2.0;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(edge, width));
    painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
}

MatchSection::MatchSection(Theme& theme, AppModel& model, RuleDrafts& drafts, ChangeAnimation& changes, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_drafts(drafts)
    , m_changes(changes)
    , m_popup(new QNPopup(theme, QString(), {std::nullopt, true, false}))
    , m_any(new QLabel)
    , m_editor(nullptr)
    , m_field(nullptr)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new QNSec(theme, QStringLiteral("When the link")));
    m_popup->setAccessibleName(QStringLiteral("When the link"));
    column->addWidget(m_popup);
    column->addSpacing(8);

    m_any->setWordWrap(true);
    m_any->setTextFormat(Qt::PlainText);
    m_any->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_any->setContentsMargins(2, 0, 2, 0);
    column->addWidget(m_any);

    // The editor is made with its parent so that its shadow can follow it.
    m_editor = new ValueEditor(theme, this);
    column->addWidget(m_editor);
    m_field = new DraftField(theme, [this] { animated([this] { commitDraft(); }); });
    m_editor->flow()->addWidget(m_field);
    m_field->onDelete = [this] { return deleteLastChip(); };
    m_field->onFocus = [this](bool focused) { focusChanged(focused); };
    connect(
        m_field, &QLineEdit::textEdited, this, [this](const QString& typed) { m_drafts.draft = typed.toStdString(); });
    // Clicks on the well, between the chips, go to the field.
    m_editor->setFocusProxy(m_field);
    m_editor->setFocusPolicy(Qt::ClickFocus);

    connect(m_popup->menu(), &QMenu::aboutToShow, this, &MatchSection::fillMenu);
    connect(&m_theme, &Theme::changed, this, &MatchSection::applyTheme);
    applyTheme();
}

MatchSection::~MatchSection()
{
    // The field loses its focus as it goes; that commits nothing.
    m_field->onFocus = nullptr;
    m_field->onDelete = nullptr;
}

void MatchSection::setRule(const Rule& rule)
{
    m_rule = rule;
    const int kind = MatchEditing::kindPosition(rule.match);
    m_popup->setLabel(QString::fromUtf8(MatchEditing::kindLabels[static_cast<std::size_t>(kind)]));
    const bool list = rule.match.kind != Match::Kind::any;
    m_any->setVisible(!list);
    m_editor->setVisible(list);
    if (!list) {
        m_any->setText(text(MatchEditing::anySentence(rule.from, appName(m_model.platform(), rule.from))));
        return;
    }
    m_field->setPlaceholderText(text(MatchEditing::placeholder(rule.match.kind)));
    if (m_field->text().toStdString() != m_drafts.draft)
        m_field->setText(text(m_drafts.draft));
    showValues(rule.match.values);
}

void MatchSection::showValues(const std::vector<std::string>& values)
{
    if (values == m_shownValues && m_chips.size() == values.size())
        return;
    // Nothing moves where nobody sees it.
    std::optional<Animation> animation = m_changes.current();
    if (!m_editor->isVisible())
        animation.reset();
    FlowLayout* flow = m_editor->flow();
    if (animation)
        flow->animateNextPlacement(m_theme.clock(), *animation);
    else
        flow->placeAtOnce();

    std::vector<QNTag*> chips;
    for (const ListChange& change : listChanges(m_shownValues, values)) {
        if (change.before && change.after) {
            chips.push_back(m_chips[*change.before]);
        } else if (change.after) {
            QNTag* chip = makeChip(values[*change.after]);
            chips.push_back(chip);
            flow->insertWidget(static_cast<int>(chips.size()) - 1, chip);
            chip->findChild<Presence*>(QString(), Qt::FindDirectChildrenOnly)->enter(animation);
        } else {
            // Out of the flow at once, so the others move into its place
            // while it fades where it was. It may be the chip whose cross
            // was just clicked: it goes once its click is over.
            QNTag* chip = m_chips[*change.before];
            flow->removeWidget(chip);
            auto* presence = chip->findChild<Presence*>(QString(), Qt::FindDirectChildrenOnly);
            connect(presence, &Presence::gone, chip, &QObject::deleteLater);
            presence->setShown(false, animation);
        }
    }
    // The kept chips in the new order, before the field.
    for (int at = 0; at < static_cast<int>(chips.size()); ++at) {
        if (flow->indexOf(chips[static_cast<std::size_t>(at)]) == at)
            continue;
        flow->removeWidget(chips[static_cast<std::size_t>(at)]);
        flow->insertWidget(at, chips[static_cast<std::size_t>(at)]);
    }
    m_chips = std::move(chips);
    m_shownValues = values;
    m_editor->updateGeometry();
}

QNTag* MatchSection::makeChip(const std::string& value)
{
    auto* chip = new QNTag(m_theme, text(value), [this, value] { animated([this, value] { removeValue(value); }); });
    new Presence(m_theme.clock(), chip, InspectorMotion::chipScale);
    return chip;
}

void MatchSection::fillMenu()
{
    QMenu* menu = m_popup->menu();
    menu->clear();
    const qreal scale = std::max<qreal>(2.0, devicePixelRatioF());
    // The menu is drawn by the desktop, in its own colours.
    const QPixmap check
        = Symbols::pixmap("checkmark", 12, menu->palette().color(QPalette::Text), QFont::DemiBold, scale);
    const int current = MatchEditing::kindPosition(m_rule.match);
    for (int position = 0; position < static_cast<int>(MatchEditing::kindLabels.size()); ++position) {
        QAction* action
            = menu->addAction(QString::fromUtf8(MatchEditing::kindLabels[static_cast<std::size_t>(position)]));
        if (position == current)
            action->setIcon(QIcon(check));
        connect(action, &QAction::triggered, this, [this, position] { setMatchKind(position); });
    }
}

void MatchSection::setMatchKind(int position)
{
    if (const auto changed = MatchEditing::switchedKind(m_rule.match, position))
        m_model.updateRule(m_rule.id, [&changed](Rule& rule) { rule.match = *changed; });
}

void MatchSection::commitDraft()
{
    const auto changed = MatchEditing::committing(m_rule.match, m_drafts.draft);
    // The field empties whatever comes of it.
    m_drafts.draft.clear();
    m_field->clear();
    if (changed)
        m_model.updateRule(m_rule.id, [&changed](Rule& rule) { rule.match = *changed; });
}

void MatchSection::discardDraft()
{
    m_drafts.draft.clear();
    m_field->clear();
}

void MatchSection::removeValue(const std::string& value)
{
    if (const auto changed = MatchEditing::removing(m_rule.match, value))
        m_model.updateRule(m_rule.id, [&changed](Rule& rule) { rule.match = *changed; });
}

bool MatchSection::deleteLastChip()
{
    const auto last = MatchEditing::valueToDelete(m_rule.match, m_drafts.draft);
    if (!last)
        return false;
    animated([this, &last] { removeValue(*last); });
    return true;
}

void MatchSection::focusChanged(bool focused)
{
    m_drafts.draftFocused = focused;
    m_editor->setFocused(focused);
    if (!focused && MatchEditing::commitsOnFocusLoss(m_drafts.draft))
        animated([this] { commitDraft(); });
}

void MatchSection::animated(const std::function<void()>& change)
{
    m_changes.run(InspectorMotion::valueChange(), change);
}

void MatchSection::applyTheme()
{
    m_any->setFont(Fonts::system(12));
    setLabelColor(m_any, m_theme.color(Theme::secondary));
}

} // namespace quarn
