#pragma once

// The application: the delegate, which owns the model, and the one thing the
// program shows on its own, the menu-bar extra (a tray icon here). The
// settings window and the other windows are opened by whoever needs them.

#include "app/AppDelegate.h"
#include "platform/Appearance.h"
#include "platform/IncomingLinks.h"
#include "platform/Platform.h"
#include "ui/menubar/MenuBarExtra.h"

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
    // None before launch().
    MenuBarExtra* menuBarExtra() { return m_extra.get(); }

private:
    Platform m_platform;
    Appearance m_appearance;
    AppDelegate m_delegate;
    std::unique_ptr<MenuBarExtra> m_extra;
};

} // namespace quarn
