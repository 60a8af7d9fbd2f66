#include "ui/settings/SettingsPages.h"

#include "ui/pages/BrowsersPage.h"
#include "ui/pages/GeneralPage.h"
#include "ui/pages/MenuBarPage.h"
#include "ui/pages/PickerPage.h"
#include "ui/rules/RulesPage.h"

namespace quarn::SettingsPages {

QWidget* make(SettingsPage page, const PageContext& context)
{
    if (page == SettingsPage::rules)
        return makeRulesPage(context.theme, context.model, &context.environment);
    if (page == SettingsPage::general)
        return makeGeneralPage(context.theme, context.model, &context.environment);
    if (page == SettingsPage::browsers)
        return makeBrowsersPage(context.theme, context.model, &context.environment);
    if (page == SettingsPage::picker)
        return makePickerPage(context.theme, context.model, &context.environment);
    return makeMenuBarPage(context.theme, context.model, &context.environment);
}

} // namespace quarn::SettingsPages
