#include "ui/rules/FallbackPicker.h"

#include "app/AppModel.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/ChoiceMenu.h"

#include <QMenu>

#include <algorithm>

namespace quarn {

FallbackPicker::FallbackPicker(Theme& theme, AppModel& model, QWidget* parent)
    : QNPopup(theme, QString(), {std::nullopt, false, false}, parent)
    , m_model(model)
    , m_label(new QNAppLabel(theme, model, model.rules().fallback.app, std::nullopt, 16))
{
    setLabelWidget(m_label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(menu(), &QMenu::aboutToShow, this, &FallbackPicker::fillMenu);
    for (auto signal : {&AppModel::rulesChanged, &AppModel::browsersChanged, &AppModel::profilesChanged})
        connect(&m_model, signal, this, &FallbackPicker::refresh);
    refresh();
}

QSize FallbackPicker::minimumSizeHint() const
{
    const QSize ideal = sizeHint();
    const int giving = std::max(0, m_label->sizeHint().width() - m_label->minimumSizeHint().width());
    return QSize(ideal.width() - giving, ideal.height());
}

std::vector<FallbackChoice> FallbackPicker::choices() const
{
    return fallbackChoices(m_model.browsers(), m_model.profiles(), m_model.systemBrowser());
}

void FallbackPicker::choose(const Target& target)
{
    m_model.editRules([&target](RulesFile& file) { file.fallback = target; });
}

void FallbackPicker::fillMenu()
{
    std::vector<MenuChoice> items;
    const Target& fallback = m_model.rules().fallback;
    for (const FallbackChoice& choice : choices()) {
        items.push_back({QString::fromStdString(choice.title), choice.target == fallback,
            [this, target = choice.target] { choose(target); }});
    }
    fillChoiceMenu(menu(), items);
}

void FallbackPicker::refresh()
{
    const Target& fallback = m_model.rules().fallback;
    const QString name = QString::fromStdString(m_model.targetLabel(fallback));
    if (m_label->id() != fallback.app)
        m_label->setId(fallback.app);
    m_label->setName(name);
    setAccessibleName(name);
    updateGeometry();
    // Placed now, in the room the popup has, without waiting for a layout
    // that may not change its size.
    m_label->setGeometry(labelRect());
}

} // namespace quarn
