#include "ui/menubar/MenuBarExtra.h"

#include "platform/UserDefaults.h"

#include <QGuiApplication>

namespace quarn {

MenuBarExtra::MenuBarExtra(AppModel& model, UserDefaults& defaults, Appearance appearance, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_defaults(defaults)
    , m_appearance(appearance)
{
    m_tray.setToolTip(QString::fromUtf8(
        StatusImage::accessibilityDescription.data(), qsizetype(StatusImage::accessibilityDescription.size())));
    connect(&m_model, &AppModel::problemsChanged, this, &MenuBarExtra::refreshImage);
    m_defaults.observe(std::string(MenuBarIcon::key), this, [this] { refreshImage(); });
    m_defaults.observe(shownKey, this, [this] { refreshShown(); });
    refreshImage();
    refreshShown();
}

void MenuBarExtra::setAppearance(Appearance appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    refreshImage();
}

bool MenuBarExtra::isShown(const UserDefaults& defaults)
{
    const auto value = defaults.object(shownKey);
    return value ? value->asFlag().value_or(true) : true;
}

StatusImage MenuBarExtra::statusImage() const
{
    return StatusImage::make(MenuBarIcon::current(m_defaults), !m_model.problems().empty());
}

void MenuBarExtra::refreshImage()
{
    // Every change of the problems and of the glyph's default comes here, but
    // the image (drawn at two scales) only shows the glyph, whether there is
    // any problem and the appearance: it is drawn again only when one of
    // those changed.
    const Drawn drawn{MenuBarIcon::current(m_defaults), !m_model.problems().empty(), m_appearance};
    if (drawn == m_drawn)
        return;
    m_drawn = drawn;
    m_tray.setIcon(statusImage().trayIcon(m_appearance));
}

void MenuBarExtra::refreshShown()
{
    m_shown = isShown(m_defaults);
    // Without a screen there is no panel to show it in.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    m_tray.setVisible(m_shown);
}

} // namespace quarn
