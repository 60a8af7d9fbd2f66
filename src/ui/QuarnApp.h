#pragma once

// The application: the delegate, which owns the model, the one Theme every
// view draws with, the windows the model opens, and the one thing the
// program shows on its own, the menu-bar extra (a tray icon here).

#include "app/AppDelegate.h"
#include "platform/Appearance.h"
#include "platform/IncomingLinks.h"
#include "platform/Platform.h"
#include "ui/menubar/MenuBarExtra.h"
#include "ui/picker/PickerController.h"
#include "ui/theme/DefaultsAccentSource.h"
#include "ui/theme/Theme.h"

#include <QObject>

#include <memory>

namespace quarn {

class QuarnApp : public QObject {
    Q_OBJECT

public:
    // Makes the delegate and its model; nothing starts yet. `appearance` is
    // the panel's.
    QuarnApp(const Platform& platform, IncomingLinks& links, Appearance appearance, QObject* parent = nullptr);
    ~QuarnApp() override;

    // The launch, in its order: the delegate's will-finish (registering the
    // bundle, starting the model, taking links), the menu-bar extra, then
    // the delegate's did-finish. Quitting the application later runs the
    // delegate's will-terminate.
    void launch();

    void setAppearance(Appearance appearance);

    AppDelegate& delegate() { return m_delegate; }
    Theme& theme() { return m_theme; }
    PickerController& picker() { return *m_picker; }
    // None before launch().
    MenuBarExtra* menuBarExtra() { return m_extra.get(); }

private:
    Platform m_platform;
    Appearance m_appearance;
    DefaultsAccentSource m_accent;
    Theme m_theme;
    AppDelegate m_delegate;
    // In Windows::shared() before the model starts; goes before the model
    // its panel shows.
    std::unique_ptr<PickerController> m_picker;
    std::unique_ptr<MenuBarExtra> m_extra;
};

} // namespace quarn
