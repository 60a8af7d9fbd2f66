#include "ui/onboarding/MenuBarDemo.h"

#include "app/AppModel.h"
#include "ui/onboarding/OnboardingTexts.h"

#include <QPointer>

namespace quarn {

MenuBarDemo::MenuBarDemo(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

void MenuBarDemo::set(Change::What what, bool on, std::optional<Animation> animation)
{
    bool& field = what == Change::What::icon ? m_iconOn : m_menuOn;
    if (field == on)
        return;
    field = on;
    if (onChange)
        onChange({what, on, animation});
}

void MenuBarDemo::appear(bool shown, bool open)
{
    m_shown = shown;
    m_open = open;
    set(Change::What::icon, shown, std::nullopt);
    set(Change::What::menu, shown && open, std::nullopt);
}

void MenuBarDemo::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    set(Change::What::menu, open && m_shown, menuSpring());
}

void MenuBarDemo::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    const QPointer<MenuBarDemo> weak(this);
    if (!shown) {
        set(Change::What::menu, false, Animation::easeIn(0.18));
        m_scheduler.after(pause, [weak] {
            if (weak)
                weak->set(Change::What::icon, false, Animation::easeOut(0.2));
        });
    } else {
        set(Change::What::icon, true, Animation::easeOut(0.2));
        const bool open = m_open;
        m_scheduler.after(pause, [weak, open] {
            if (weak)
                weak->set(Change::What::menu, open, menuSpring());
        });
    }
}

MenuBarDemo::Caption MenuBarDemo::caption(bool iconOn)
{
    if (iconOn)
        return {
            QStringLiteral("Quarn lives in the tray: recent links, pausing and settings."), false, 190.0, 240.0, 44.0};
    return {QStringLiteral("No icon, still running. Open Quarn from the application menu to get back."), true, 300.0,
        0.0, 40.0};
}

std::vector<MenuBarDemo::RecentRow> MenuBarDemo::recentRows(
    const Platform& platform, const std::vector<BrowserApp>& browsers)
{
    // A chat app and a mail app of this computer, where it has them.
    const std::string chat = OnboardingTexts::firstInstalled(platform,
        {"com.apple.MobileSMS", "net.whatsapp.WhatsApp", "org.whispersystems.signal-desktop", "ru.keepcoder.Telegram",
            "com.tinyspeck.slackmacgap", "com.hnc.Discord"})
                                 .value_or("com.apple.MobileSMS");
    const std::string mail = OnboardingTexts::firstInstalled(platform,
        {"com.apple.mail", "org.mozilla.thunderbird", "ch.protonmail.desktop", "com.readdle.SparkDesktop",
            "com.mimestream.Mimestream", "com.microsoft.Outlook"})
                                 .value_or("com.apple.mail");
    return {
        {chat, QStringLiteral("vid.example"), Target::safari().app},
        {mail, QStringLiteral("docs.example"), OnboardingTexts::exampleBrowser(browsers)},
    };
}

} // namespace quarn
