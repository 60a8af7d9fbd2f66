#pragma once

// The page switch of the settings window: the view of each page, built
// afresh whenever the model's page changes, so that a page's own state
// starts anew each time it is shown.

#include "app/SettingsPage.h"

class QWidget;

namespace quarn {

class AppModel;
class Theme;
class WindowEnvironment;

// What every page is built with.
struct PageContext {
    Theme& theme;
    AppModel& model;
    WindowEnvironment& environment;
};

namespace SettingsPages {

// The page's view; the caller owns it.
QWidget* make(SettingsPage page, const PageContext& context);

} // namespace SettingsPages
} // namespace quarn
