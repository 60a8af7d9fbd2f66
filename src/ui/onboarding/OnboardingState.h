#pragma once

// What the four onboarding pages share while the program runs: the step
// shown, the starter suggestions ticked, whether the user has asked to make
// Quarn the default browser and whether that request still awaits its
// answer, the starter list's scroll state, where the
// window's buttons sit, the tray demo's open menu and the login choice.
// Every change is announced, so the pages redraw. Main thread only.

#include <QObject>

#include <map>
#include <string>

namespace quarn {

class OnboardingState : public QObject {
    Q_OBJECT

public:
    static constexpr int stepCount = 4;
    enum Step { welcome = 0, defaultBrowser = 1, starterRules = 2, allSet = 3 };

    explicit OnboardingState(QObject* parent = nullptr);

    int step() const { return m_step; }
    void setStep(int step);

    // Suggestion id to ticked; a missing entry is not ticked.
    const std::map<std::string, bool>& picked() const { return m_picked; }
    bool isPicked(const std::string& id) const;
    void setPicked(const std::string& id, bool picked);

    bool askedDefault() const { return m_askedDefault; }
    void setAskedDefault(bool asked);

    // From a request to become the default until the check after it has
    // answered.
    bool askingDefault() const { return m_askingDefault; }
    void setAskingDefault(bool asking);

    bool listAtEnd() const { return m_listAtEnd; }
    void setListAtEnd(bool atEnd);

    // From the window's top edge to the middle of its close button.
    double lightsMidY() const { return m_lightsMidY; }
    void setLightsMidY(double y);

    bool demoOpen() const { return m_demoOpen; }
    void setDemoOpen(bool open);

    bool openAtLogin() const { return m_openAtLogin; }
    void setOpenAtLogin(bool on);

signals:
    void changed();
    void stepChanged();

private:
    template <typename T> void assign(T& field, T value)
    {
        if (field == value)
            return;
        field = std::move(value);
        emit changed();
    }

    int m_step = welcome;
    std::map<std::string, bool> m_picked;
    bool m_askedDefault = false;
    bool m_askingDefault = false;
    bool m_listAtEnd = false;
    double m_lightsMidY = 16.0;
    bool m_demoOpen = false;
    bool m_openAtLogin = true;
};

} // namespace quarn
