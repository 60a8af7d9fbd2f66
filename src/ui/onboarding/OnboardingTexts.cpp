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

const std::array<Feature, 3>& features(DesktopSession::HeldKeys heldKeys)
{
    const Feature rules{"shuffle", QStringLiteral("Rules by app and domain"),
        QStringLiteral("Slack to Chrome · Work, YouTube to Firefox")};
    const Feature offline{"shield", QStringLiteral("Nothing leaves your computer"),
        QStringLiteral("No account, no analytics, online only for updates")};
    static const std::array<Feature, 3> rows{{
        rules,
        {nullptr, QStringLiteral("Shift-click to choose by hand"),
            QStringLiteral("A picker opens right next to the link"), QStringLiteral("Shift")},
        offline,
    }};
    static const std::array<Feature, 3> inX11Apps{{
        rules,
        {nullptr, QStringLiteral("Shift-click to choose by hand"),
            QStringLiteral("In X11 apps here, such as Chrome-based ones"), QStringLiteral("Shift")},
        offline,
    }};
    static const std::array<Feature, 3> noKeys{{
        rules,
        {"line.3.horizontal", QStringLiteral("Pick a browser yourself"),
            QStringLiteral("For links no rule takes, or for every link")},
        offline,
    }};
    switch (heldKeys) {
    case DesktopSession::HeldKeys::always:
        break;
    case DesktopSession::HeldKeys::inX11Apps:
        return inX11Apps;
    case DesktopSession::HeldKeys::never:
        return noKeys;
    }
    return rows;
}

QString tipFor(DesktopSession::HeldKeys heldKeys, PickerTrigger trigger)
{
    switch (heldKeys) {
    case DesktopSession::HeldKeys::always:
        break;
    case DesktopSession::HeldKeys::inX11Apps:
        return tip + QStringLiteral(" This desktop shows Quarn held keys only in X11 apps, such as Chrome-based apps.");
    case DesktopSession::HeldKeys::never:
        if (trigger.isHeldKey())
            return QStringLiteral("This desktop doesn’t let programs see held keys, so %1-click can’t bring up the "
                                  "picker. Choose when it shows instead.")
                .arg(trigger == PickerTrigger::option ? QStringLiteral("Alt") : QStringLiteral("Shift"));
        if (trigger == PickerTrigger::always)
            return QStringLiteral("Every link waits for you to pick.");
        if (trigger == PickerTrigger::unmatched)
            return QStringLiteral("Links no rule takes wait for you to pick.");
        return QStringLiteral("Rules decide every link. The picker never shows.");
    }
    return tip;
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
        return QStringLiteral("Problems will show only as a dot on the tray icon.");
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
