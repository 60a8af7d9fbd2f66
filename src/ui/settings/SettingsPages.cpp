#include "ui/settings/SettingsPages.h"

#include "ui/pages/BrowsersPage.h"
#include "ui/pages/GeneralPage.h"
#include "ui/pages/PickerPage.h"
#include "ui/rules/RulesPage.h"
#include "ui/settings/PageChrome.h"

#include <QVBoxLayout>

namespace quarn::SettingsPages {

namespace {

struct Heading {
    const char* title;
    const char* sub;
};

Heading headingOf(SettingsPage page)
{
    switch (page) {
    case SettingsPage::rules:
        return {"Rules", "Where links go, and how many took each path"};
    case SettingsPage::browsers:
        return {"Browsers", "Found on this computer just now"};
    case SettingsPage::picker:
        return {"Picker", "Choose a browser yourself, one link at a time"};
    case SettingsPage::menuBar:
        return {"Menu bar", "How much of Quarn you see at the top of the screen"};
    case SettingsPage::general:
        return {"General", "Startup, privacy and help"};
    }
    return {"", ""};
}

// A page whose content is still to come: its header over an empty body.
QWidget* placeholder(SettingsPage page, const PageContext& context)
{
    const Heading heading = headingOf(page);
    auto* view = new QWidget;
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new PageHeader(
        context.theme, &context.environment, QString::fromUtf8(heading.title), QString::fromUtf8(heading.sub)));
    stack->addStretch(1);
    return view;
}

} // namespace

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
    return placeholder(page, context);
}

} // namespace quarn::SettingsPages
