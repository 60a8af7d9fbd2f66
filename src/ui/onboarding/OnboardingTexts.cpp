#include "ui/onboarding/OnboardingTexts.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "core/Browsers.h"
#include "core/KnownApps.h"
#include "platform/Platform.h"

namespace quarn::OnboardingTexts {

QString stepLabel(int step)
{
    return QStringLiteral("Step %1 of 4").arg(step + 1);
}

Buttons buttons(int step, bool isDefault, std::size_t picked, std::size_t pickedRules)
{
    Buttons buttons;
    buttons.back = step >= 1;
    switch (step) {
    case 0:
        buttons.primary = QStringLiteral("Get started");
        break;
    case 1:
        if (!isDefault)
            buttons.secondary = QStringLiteral("Later");
        buttons.primary = QStringLiteral("Continue");
        break;
    case 2:
        if (picked > 0) {
            buttons.secondary = QStringLiteral("Start empty");
            buttons.primary = QStringLiteral("Add %1 rule%2")
                                  .arg(pickedRules)
                                  .arg(pickedRules == 1 ? QString() : QStringLiteral("s"));
        } else {
            buttons.primary = QStringLiteral("Start empty");
        }
        break;
    case 3:
        buttons.primary = QStringLiteral("Done");
        break;
    default:
        buttons.primary = QStringLiteral("Continue");
        break;
    }
    return buttons;
}

const std::array<Feature, 3>& features()
{
    static const std::array<Feature, 3> rows{{
        {"shuffle", QStringLiteral("Rules by app and domain"),
            QStringLiteral("Slack to Chrome · Work, YouTube to Firefox")},
        {nullptr, QStringLiteral("Shift-click to choose by hand"),
            QStringLiteral("A picker opens right next to the link"), QStringLiteral("Shift")},
        {"shield", QStringLiteral("Nothing leaves your computer"),
            QStringLiteral("No account, no analytics, never online")},
    }};
    return rows;
}

DefaultStatus defaultStatus(bool isDefault, bool askedDefault, bool askingDefault)
{
    if (isDefault)
        return DefaultStatus::isDefault;
    if (askingDefault)
        return DefaultStatus::asking;
    return askedDefault ? DefaultStatus::askAgain : DefaultStatus::ask;
}

StatusCard statusCard(DefaultStatus status)
{
    if (status == DefaultStatus::isDefault)
        return {QStringLiteral("Quarn is your default browser"),
            QStringLiteral("You can change this any time in your desktop’s settings")};
    return {QStringLiteral("Another browser is still the default"),
        QStringLiteral("Quarn won’t see any links until you switch")};
}

QString rulesSummary(std::size_t rules, const QString& fallbackName)
{
    if (rules == 0)
        return QStringLiteral("No rules yet. Links open in %1 until you add some.").arg(fallbackName);
    return QStringLiteral("%1 rule%2 ready. Each link goes where they say.")
        .arg(rules)
        .arg(rules == 1 ? QString() : QStringLiteral("s"));
}

QString notificationsCaption(NotificationsPref pref, Notifications::Authorization status)
{
    if (pref == NotificationsPref::off)
        return QStringLiteral("Problems will show only as a dot on the menu bar icon.");
    if (status == Notifications::Authorization::denied)
        return QStringLiteral("Notifications are off on this desktop.");
    return QStringLiteral("Problems only.");
}

std::optional<std::string> firstInstalled(const Platform& platform, const std::vector<std::string>& candidates)
{
    for (const auto& id : candidates) {
        if (appURL(platform, id))
            return id;
    }
    return std::nullopt;
}

std::string exampleSourceApp(const Platform& platform)
{
    static const std::vector<std::string> usual{"com.tinyspeck.slackmacgap", "com.microsoft.teams2",
        "com.microsoft.Outlook", "net.whatsapp.WhatsApp", "com.hnc.Discord"};
    if (auto app = firstInstalled(platform, usual))
        return *app;
    std::vector<std::string> others;
    for (const auto app : KnownApps::personal)
        others.emplace_back(app);
    for (const auto app : KnownApps::either)
        others.emplace_back(app);
    return firstInstalled(platform, others).value_or("com.apple.MobileSMS");
}

std::string exampleBrowser(const std::vector<BrowserApp>& browsers)
{
    const std::string& safari = Target::safari().app;
    for (const auto& browser : browsers) {
        if (browser.id != safari && Browsers::known().contains(browser.id))
            return browser.id;
    }
    return safari;
}

} // namespace quarn::OnboardingTexts
