#include "ui/rules/OpenInSection.h"

#include "app/AppModel.h"
#include "ui/rules/InspectorMotion.h"
#include "ui/rules/Reveal.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNSwitch.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

QString toQString(const std::string& value)
{
    return QString::fromStdString(value);
}

void drawDivider(QPainter& painter, const QWidget* widget, const Theme& theme)
{
    painter.fillRect(QRectF(0, 0, widget->width(), 0.5), theme.color(Theme::divider));
}

QFont nameFont()
{
    return Fonts::system(13);
}

// A check mark fading in over `checked` (0 to 1) as a secondary text fades
// out, at the trailing end of a row, ending at `right`; gives where the
// row's name must stop. The name (`name`, from `nameLeft`) comes first: the
// text has what it leaves (TrailingText).
double drawTrailing(QPainter& painter, const Theme& theme, double checked, const QString& sub, const QString& name,
    double nameLeft, double right, double height)
{
    checked = std::clamp(checked, 0.0, 1.0);
    double left = right;
    const double opacity = painter.opacity();
    if (checked < 1.0 && !sub.isEmpty()) {
        const double nameWidth = std::ceil(QFontMetricsF(nameFont()).horizontalAdvance(name));
        const TrailingText shown = TrailingText::of(sub, nameWidth, nameLeft, right, height);
        painter.setOpacity(opacity * (1.0 - checked));
        painter.setFont(Fonts::system(12));
        painter.setPen(theme.color(Theme::tertiary));
        painter.drawText(shown.box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shown.text);
        left = std::min(left, shown.box.left());
    }
    if (checked > 0.0) {
        const double side = Symbols::side(11);
        const QRectF box(right - side, (height - side) / 2.0, side, side);
        painter.setOpacity(opacity * checked);
        Symbols::paint(painter, "checkmark", box, theme.color(theme.accentColors().base), QFont::Bold);
        left = std::min(left, box.left());
    }
    painter.setOpacity(opacity);
    return left;
}

// The name's colour, from ink to the accent as the row becomes the chosen one.
QColor nameColor(const Theme& theme, double chosen)
{
    return blend(theme.color(Theme::ink), theme.color(theme.accentColors().base), std::clamp(chosen, 0.0, 1.0));
}

void drawName(QPainter& painter, const QString& name, const QColor& color, double left, double right, double height)
{
    const QFont font = nameFont();
    painter.setFont(font);
    painter.setPen(color);
    const double width = std::max(0.0, right - left);
    painter.drawText(QRectF(left, 0, width, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(font).elidedText(name, Qt::ElideRight, width));
}

// "Another app…", after a plus.
class AnotherAppButton : public QAbstractButton {
public:
    explicit AnotherAppButton(Theme& theme)
        : m_theme(theme)
    {
        setText(QString::fromUtf8(OpenIn::anotherApp));
        setAccessibleName(text());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(TargetRowButton::minimumHeight));
        setFocusPolicy(Qt::TabFocus);
        new QNHoverRow(theme, this, 0.0);
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override { return QSize(200, static_cast<int>(TargetRowButton::minimumHeight)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawDivider(painter, this, m_theme);
        const double frame = TargetRowButton::tileSize;
        const double side = Symbols::side(11);
        const double x = TargetRowButton::padX;
        Symbols::paint(painter, "plus", QRectF(x + (frame - side) / 2.0, (height() - side) / 2.0, side, side),
            m_theme.color(Theme::label), QFont::DemiBold);
        const double left = x + frame + TargetRowButton::spacing;
        drawName(painter, text(), m_theme.color(Theme::label), left, width() - TargetRowButton::padX, height());
    }

private:
    Theme& m_theme;
};

const Rule* ruleWithID(const AppModel& model, const std::string& id)
{
    const auto& rules = model.rules().rules;
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.id == id; });
    return found == rules.end() ? nullptr : &*found;
}

} // namespace

TrailingText TrailingText::of(const QString& sub, double nameWidth, double nameLeft, double right, double height)
{
    const QFontMetricsF metrics(Fonts::system(12));
    const double all = std::max(0.0, right - nameLeft);
    const double room = std::floor(std::max(all - nameWidth - gap, all / 3.0));
    QString shown = metrics.elidedText(sub, Qt::ElideMiddle, room);
    // A text cut to a few letters says nothing: none.
    if (shown != sub && shown.size() < 6)
        shown.clear();
    const double width = std::min(room, std::ceil(metrics.horizontalAdvance(shown)));
    return {shown, QRectF(right - width, 0, width, height)};
}

TargetRowButton::TargetRowButton(Theme& theme, AppModel& model, const TargetChoice& choice, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_choice(choice)
    , m_sub(choice.sub)
    , m_tile(new AppTile(theme, model, choice.id, tileSize, this))
    , m_current(theme.clock(), choice.current ? 1.0 : 0.0, this)
{
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(toQString(choice.name));
    setCheckable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(minimumHeight));
    setFocusPolicy(Qt::TabFocus);
    new QNHoverRow(theme, this, 0.0);
    m_tile->move(static_cast<int>(padX), static_cast<int>((minimumHeight - tileSize) / 2.0));
    connect(&m_current, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TargetRowButton::setChoice(const TargetChoice& choice, const std::optional<Animation>& animation)
{
    if (choice == m_choice)
        return;
    m_choice = choice;
    // The current app's row has no text of its own: the one it had fades out.
    if (!choice.current)
        m_sub = choice.sub;
    setAccessibleName(toQString(choice.name));
    const double target = choice.current ? 1.0 : 0.0;
    if (animation)
        m_current.animateTo(target, *animation);
    else
        m_current.jumpTo(target);
    update();
}

QSize TargetRowButton::sizeHint() const
{
    return QSize(200, static_cast<int>(minimumHeight));
}

void TargetRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_choice.divider)
        drawDivider(painter, this, m_theme);
    const double current = m_current.value();
    const double nameLeft = padX + tileSize + spacing;
    const double trailing = drawTrailing(
        painter, m_theme, current, toQString(m_sub), toQString(m_choice.name), nameLeft, width() - padX, height());
    drawName(painter, toQString(m_choice.name), nameColor(m_theme, current), nameLeft, trailing - spacing, height());
}

ProfileRowButton::ProfileRowButton(Theme& theme, const ProfileChoice& choice, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_choice(choice)
    , m_selected(theme.clock(), choice.selected ? 1.0 : 0.0, this)
{
    setAccessibleName(toQString(choice.profile.name));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(rowHeight));
    setFocusPolicy(Qt::TabFocus);
    new QNHoverRow(theme, this, cornerRadius);
    connect(&m_selected, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ProfileRowButton::setChoice(const ProfileChoice& choice, const std::optional<Animation>& animation)
{
    if (choice == m_choice)
        return;
    m_choice = choice;
    setAccessibleName(toQString(choice.profile.name));
    const double target = choice.selected ? 1.0 : 0.0;
    if (animation)
        m_selected.animateTo(target, *animation);
    else
        m_selected.jumpTo(target);
    update();
}

QSize ProfileRowButton::sizeHint() const
{
    return QSize(200, static_cast<int>(rowHeight));
}

void ProfileRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const double selected = std::clamp(m_selected.value(), 0.0, 1.0);
    if (selected > 0.0) {
        painter.setOpacity(selected);
        paintCard(painter, frame, cornerRadius, m_theme.color(Theme::card), m_theme.color(Theme::hairline));
        painter.setOpacity(1.0);
    }
    constexpr double leading = 10.0;
    constexpr double trailingPad = 8.0;
    constexpr double dotFrame = 20.0;
    constexpr double spacing = 10.0;
    QNDot::paint(painter, QPointF(leading + dotFrame / 2.0, height() / 2.0), 8, m_theme.color(m_choice.color));
    const double nameLeft = leading + dotFrame + spacing;
    const double trailing = drawTrailing(painter, m_theme, selected, toQString(m_choice.shownID),
        toQString(m_choice.profile.name), nameLeft, width() - trailingPad, height());
    drawName(painter, toQString(m_choice.profile.name), nameColor(m_theme, selected), nameLeft, trailing - spacing,
        height());
}

ProfilePanel::ProfilePanel(Theme& theme, std::function<void(const BrowserProfile&)> choose, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_choose(std::move(choose))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 8, 6, 8);
    column->setSpacing(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ProfilePanel::setProfiles(const std::vector<ProfileChoice>& profiles, const std::optional<Animation>& animation)
{
    const bool same = profiles.size() == m_rows.size()
        && std::equal(profiles.begin(), profiles.end(), m_rows.begin(),
            [](const ProfileChoice& profile, const ProfileRowButton* row) {
                return row->choice().profile.id == profile.profile.id;
            });
    if (same) {
        for (std::size_t i = 0; i < profiles.size(); ++i)
            m_rows[i]->setChoice(profiles[i], animation);
        return;
    }
    // A row clicked may be among those replaced: they go once the click is over.
    for (ProfileRowButton* row : m_rows) {
        layout()->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const ProfileChoice& profile : profiles) {
        auto* row = new ProfileRowButton(m_theme, profile);
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            if (m_choose)
                m_choose(row->choice().profile);
        });
        layout()->addWidget(row);
        m_rows.push_back(row);
    }
}

void ProfilePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.color(Theme::cardHeader));
    drawDivider(painter, this, m_theme);
}

OpenInSection::OpenInSection(Theme& theme, AppModel& model, ChangeAnimation& changes,
    std::function<void(const std::function<void(Rule&, const std::string&)>&)> chooseOther, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_changes(changes)
    , m_chooseOther(std::move(chooseOther))
    , m_group(new QNGroup(theme, 0.0))
    , m_another(new AnotherAppButton(theme))
    , m_note(new QNNote(theme, QString(), Theme::secondary))
    , m_noteSlot(new Reveal(theme.clock(), m_note, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new QNSec(theme, QStringLiteral("Open in")));
    column->addWidget(m_group);
    column->addWidget(m_noteSlot);
    m_noteSlot->setShown(false, std::nullopt);
    m_group->addWidget(m_another);
    connect(m_another, &QAbstractButton::clicked, this, &OpenInSection::chooseAnotherApp);
    // The accent colours the current row and the profile dots.
    connect(&m_theme, &Theme::changed, this, [this] { setRule(m_rule); });
}

void OpenInSection::setRule(const Rule& rule)
{
    m_rule = rule;
    // Nothing moves where nobody sees it.
    std::optional<Animation> animation = m_changes.current();
    if (!isVisible())
        animation.reset();

    OpenInChoices choices = OpenInChoices::of(m_model, rule, m_theme);
    // The note keeps its last text while it fades out.
    if (choices.note)
        m_note->setText(toQString(*choices.note));
    m_noteSlot->setShown(choices.note.has_value(), animation);
    if (m_built && choices == m_choices)
        return;
    m_choices = std::move(choices);
    m_built = true;
    update(animation);
}

OpenInSection::Part OpenInSection::makePart(const std::string& key, const TargetChoice& choice, bool panel)
{
    Part part;
    part.key = key;
    if (panel) {
        part.panel = new ProfilePanel(
            m_theme, [this, id = choice.id](const BrowserProfile& profile) { chooseProfile(profile, id); });
        part.panel->setProfiles(choice.profiles, std::nullopt);
        part.slot = new Reveal(m_theme.clock(), part.panel, this);
    } else {
        part.row = new TargetRowButton(m_theme, m_model, choice);
        connect(part.row, &QAbstractButton::clicked, this, [this, id = choice.id] { chooseTarget(id); });
        part.slot = new Reveal(m_theme.clock(), part.row, this);
    }
    return part;
}

void OpenInSection::update(const std::optional<Animation>& animation)
{
    // Each app's row, and the current app's profiles after it, named so that
    // what stays keeps its widget.
    std::vector<std::string> keys;
    std::vector<std::pair<const TargetChoice*, bool>> wanted;
    for (const TargetChoice& choice : m_choices.rows) {
        keys.push_back("app " + choice.id);
        wanted.emplace_back(&choice, false);
        if (!choice.profiles.empty()) {
            keys.push_back("profiles " + choice.id);
            wanted.emplace_back(&choice, true);
        }
    }
    std::vector<std::string> before;
    for (const Part& part : m_parts)
        before.push_back(part.key);

    std::vector<Part> parts;
    std::vector<Reveal*> order; // every slot in the list, those fading out included
    for (const ListChange& change : listChanges(before, keys)) {
        if (!change.after) {
            // Fades out where it is, then goes. It may hold the row just
            // clicked: it goes once the click is over.
            Reveal* slot = m_parts[*change.before].slot;
            connect(slot->presence(), &Presence::gone, slot, &QObject::deleteLater);
            slot->setShown(false, animation);
            order.push_back(slot);
            continue;
        }
        const auto& [choice, panel] = wanted[*change.after];
        if (change.before) {
            Part part = m_parts[*change.before];
            if (part.row)
                part.row->setChoice(*choice, animation);
            else
                part.panel->setProfiles(choice->profiles, animation);
            parts.push_back(part);
        } else {
            parts.push_back(makePart(keys[*change.after], *choice, panel));
            parts.back().slot->presence()->enter(animation);
        }
        order.push_back(parts.back().slot);
    }

    QVBoxLayout* list = m_group->contentLayout();
    for (int at = 0; at < static_cast<int>(order.size()); ++at) {
        Reveal* slot = order[static_cast<std::size_t>(at)];
        if (list->indexOf(slot) == at)
            continue;
        list->removeWidget(slot);
        list->insertWidget(at, slot);
    }

    m_parts = std::move(parts);
    m_rows.clear();
    m_profileRows.clear();
    for (const Part& part : m_parts) {
        if (part.row)
            m_rows.push_back(part.row);
        else
            m_profileRows.insert(m_profileRows.end(), part.panel->rows().begin(), part.panel->rows().end());
    }
}

ProfilePanel* OpenInSection::profilePanel() const
{
    for (const Part& part : m_parts) {
        if (part.panel)
            return part.panel;
    }
    return nullptr;
}

Reveal* OpenInSection::slotOf(QWidget* part)
{
    return part ? qobject_cast<Reveal*>(part->parentWidget()) : nullptr;
}

void OpenInSection::chooseTarget(const std::string& id)
{
    // The row knows what it makes, as the model is now.
    const OpenInChoices now = OpenInChoices::of(m_model, m_rule, m_theme);
    const auto row
        = std::find_if(now.rows.begin(), now.rows.end(), [&id](const TargetChoice& choice) { return choice.id == id; });
    const auto found = m_model.profiles().find(id);
    const Target target = row != now.rows.end()
        ? row->target
        : OpenIn::chosenTarget(id, found == m_model.profiles().end() ? std::vector<BrowserProfile>{} : found->second);
    m_changes.run(InspectorMotion::targetEase(),
        [&] { m_model.updateRule(m_rule.id, [&target](Rule& rule) { rule.open = target; }); });
}

void OpenInSection::chooseProfile(const BrowserProfile& profile, const std::string& app)
{
    const Target target{app, profile.id};
    m_changes.run(InspectorMotion::targetEase(),
        [&] { m_model.updateRule(m_rule.id, [&target](Rule& rule) { rule.open = target; }); });
}

void OpenInSection::chooseAnotherApp()
{
    if (m_chooseOther)
        m_chooseOther([](Rule& rule, const std::string& id) { rule.open = Target{id, std::nullopt}; });
}

OptionsGroup::OptionsGroup(Theme& theme, AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_newWindow(new QNSwitch(theme))
    , m_bringForward(new QNSwitch(theme))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new QNGroup(theme, 0.0);
    column->addWidget(group);
    const auto addRow = [&](const char* title, QNSwitch* toggle, bool first) {
        auto* row = new QNRow(theme, first, QNRow::defaultMinHeight, QNRow::defaultLeading);
        row->addWidget(new QNLabel(theme, QString::fromUtf8(title)), 1);
        toggle->setAccessibleName(QString::fromUtf8(title));
        row->addWidget(toggle);
        group->addWidget(row);
    };
    addRow(OpenIn::newWindow, m_newWindow, true);
    addRow(OpenIn::bringForward, m_bringForward, false);
    connect(m_newWindow, &QAbstractButton::clicked, this, &OptionsGroup::setNewWindow);
    connect(m_bringForward, &QAbstractButton::clicked, this, &OptionsGroup::setBringForward);
}

void OptionsGroup::setRule(const Rule& rule)
{
    m_rule = rule;
    m_newWindow->setChecked(rule.newWindow);
    m_bringForward->setChecked(rule.bringForward);
}

void OptionsGroup::setNewWindow(bool on)
{
    setFlag(&Rule::newWindow, on);
}

void OptionsGroup::setBringForward(bool on)
{
    setFlag(&Rule::bringForward, on);
}

void OptionsGroup::setFlag(bool Rule::*flag, bool on)
{
    m_model.updateRule(m_rule.id, [flag, on](Rule& rule) { rule.*flag = on; });
    // A refused change (or a rule that is gone) puts the switch back.
    setRule(ruleWithID(m_model, m_rule.id) ? *ruleWithID(m_model, m_rule.id) : m_rule);
}

} // namespace quarn
