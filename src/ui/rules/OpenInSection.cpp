#include "ui/rules/OpenInSection.h"

#include "app/AppModel.h"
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

// A check mark or a secondary text at the trailing end of a row, ending at
// `right`; gives where the row's name must stop.
double drawTrailing(
    QPainter& painter, const Theme& theme, bool checked, const QString& sub, double right, double height)
{
    if (checked) {
        const double side = Symbols::side(11);
        const QRectF box(right - side, (height - side) / 2.0, side, side);
        Symbols::paint(painter, "checkmark", box, theme.color(theme.accentColors().base), QFont::Bold);
        return box.left();
    }
    const QFont font = Fonts::system(12);
    const double width = std::ceil(QFontMetricsF(font).horizontalAdvance(sub));
    painter.setFont(font);
    painter.setPen(theme.color(Theme::tertiary));
    const QRectF box(right - width, 0, width, height);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, sub);
    return box.left();
}

void drawName(QPainter& painter, const QString& name, const QColor& color, double left, double right, double height)
{
    const QFont font = Fonts::system(13);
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

// The panel of profiles under the rule's app.
class ProfilePanel : public QWidget {
public:
    explicit ProfilePanel(Theme& theme)
        : m_theme(theme)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(18, 8, 6, 8);
        column->setSpacing(2);
    }

    void addRow(QWidget* row) { static_cast<QVBoxLayout*>(layout())->addWidget(row); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_theme.color(Theme::cardHeader));
        drawDivider(painter, this, m_theme);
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

TargetRowButton::TargetRowButton(Theme& theme, AppModel& model, const TargetChoice& choice, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_choice(choice)
    , m_tile(new AppTile(theme, model, choice.id, tileSize, this))
{
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(toQString(choice.name));
    setCheckable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(minimumHeight));
    setFocusPolicy(Qt::TabFocus);
    new QNHoverRow(theme, this, 0.0);
    m_tile->move(static_cast<int>(padX), static_cast<int>((minimumHeight - tileSize) / 2.0));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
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
    const double trailing
        = drawTrailing(painter, m_theme, m_choice.current, toQString(m_choice.sub), width() - padX, height());
    const QColor color = m_choice.current ? m_theme.color(m_theme.accentColors().base) : m_theme.color(Theme::ink);
    drawName(painter, toQString(m_choice.name), color, padX + tileSize + spacing, trailing - spacing, height());
}

ProfileRowButton::ProfileRowButton(Theme& theme, const ProfileChoice& choice, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_choice(choice)
{
    setAccessibleName(toQString(choice.profile.name));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(rowHeight));
    setFocusPolicy(Qt::TabFocus);
    new QNHoverRow(theme, this, cornerRadius);
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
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
    if (m_choice.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.color(Theme::card));
        painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_theme.color(Theme::hairline), 0.5));
        painter.drawRoundedRect(frame.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius - 0.25, cornerRadius - 0.25);
    }
    constexpr double leading = 10.0;
    constexpr double trailingPad = 8.0;
    constexpr double dotFrame = 20.0;
    constexpr double spacing = 10.0;
    QNDot::paint(painter, QPointF(leading + dotFrame / 2.0, height() / 2.0), 8, m_theme.color(m_choice.color));
    const double trailing = drawTrailing(
        painter, m_theme, m_choice.selected, toQString(m_choice.profile.id), width() - trailingPad, height());
    const QColor color = m_choice.selected ? m_theme.color(m_theme.accentColors().base) : m_theme.color(Theme::ink);
    drawName(
        painter, toQString(m_choice.profile.name), color, leading + dotFrame + spacing, trailing - spacing, height());
}

OpenInSection::OpenInSection(Theme& theme, AppModel& model,
    std::function<void(const std::function<void(Rule&, const std::string&)>&)> chooseOther, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(model)
    , m_chooseOther(std::move(chooseOther))
    , m_group(new QNGroup(theme, 0.0))
    , m_another(new AnotherAppButton(theme))
    , m_note(new QNNote(theme, QString(), Theme::secondary))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new QNSec(theme, QStringLiteral("Open in")));
    column->addWidget(m_group);
    column->addWidget(m_note);
    m_note->hide();
    m_group->addWidget(m_another);
    connect(m_another, &QAbstractButton::clicked, this, &OpenInSection::chooseAnotherApp);
    // The accent colours the current row and the profile dots.
    connect(&m_theme, &Theme::changed, this, [this] { setRule(m_rule); });
}

void OpenInSection::setRule(const Rule& rule)
{
    m_rule = rule;
    OpenInChoices choices = OpenInChoices::of(m_model, rule, m_theme);
    m_note->setVisible(choices.note.has_value());
    if (choices.note)
        m_note->setText(toQString(*choices.note));
    if (m_built && choices == m_choices)
        return;
    m_choices = std::move(choices);
    m_built = true;
    rebuild();
}

void OpenInSection::rebuild()
{
    // The row clicked may be among those replaced: they go once the click is over.
    for (QWidget* part : m_parts) {
        m_group->contentLayout()->removeWidget(part);
        part->hide();
        part->deleteLater();
    }
    m_parts.clear();
    m_rows.clear();
    m_profileRows.clear();

    int at = 0;
    const auto insert = [&](QWidget* part) {
        m_group->contentLayout()->insertWidget(at++, part);
        m_parts.push_back(part);
    };
    for (const TargetChoice& choice : m_choices.rows) {
        auto* row = new TargetRowButton(m_theme, m_model, choice);
        connect(row, &QAbstractButton::clicked, this, [this, id = choice.id] { chooseTarget(id); });
        insert(row);
        m_rows.push_back(row);
        if (choice.profiles.empty())
            continue;
        auto* panel = new ProfilePanel(m_theme);
        for (const ProfileChoice& profile : choice.profiles) {
            auto* profileRow = new ProfileRowButton(m_theme, profile);
            connect(profileRow, &QAbstractButton::clicked, this,
                [this, profile = profile.profile, id = choice.id] { chooseProfile(profile, id); });
            panel->addRow(profileRow);
            m_profileRows.push_back(profileRow);
        }
        insert(panel);
    }
}

void OpenInSection::chooseTarget(const std::string& id)
{
    const auto found = m_model.profiles().find(id);
    const Target target
        = OpenIn::chosenTarget(id, found == m_model.profiles().end() ? std::vector<BrowserProfile>{} : found->second);
    m_model.updateRule(m_rule.id, [&target](Rule& rule) { rule.open = target; });
}

void OpenInSection::chooseProfile(const BrowserProfile& profile, const std::string& app)
{
    const Target target{app, profile.id};
    m_model.updateRule(m_rule.id, [&target](Rule& rule) { rule.open = target; });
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
