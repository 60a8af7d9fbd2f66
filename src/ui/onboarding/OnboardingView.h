#pragma once

// The onboarding window's content: the strip with the step dots (level
// with the window's own buttons, and the place to drag the window by), the
// card holding the page of the current step, and the row of Back, the
// secondary and the primary button. It shows what the flow says and hands
// the buttons to it.

#include <QString>
#include <QWidget>

#include <vector>

namespace quarn {

class OnboardingFlow;
class OnboardingPage;
class QNButton;
class StepDots;
class Theme;

class OnboardingView : public QWidget {
    Q_OBJECT

public:
    static constexpr double cardInset = 12.0;
    static constexpr double cardRadius = 12.0;
    static constexpr double dotsTrailing = 20.0;

    OnboardingView(Theme& theme, OnboardingFlow& flow, const QString& iconFile, QWidget* parent = nullptr);

    QWidget* strip() const { return m_strip; }
    StepDots* dots() const { return m_dots; }
    OnboardingPage* page() const { return m_page; }
    QNButton* backButton() const { return m_back; }
    QNButton* secondaryButton() const { return m_secondary; }
    QNButton* primaryButton() const { return m_primary; }
    // Where the page card stands.
    QRectF cardRect() const;

    // What Return does.
    void pressPrimary();
    // Where Tab goes, in its order: the page's controls, then the buttons
    // below the card, whichever the page made last.
    std::vector<QWidget*> tabOrder() const;

protected:
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage();
    void refreshButtons();
    void layOut();

    Theme& m_theme;
    OnboardingFlow& m_flow;
    QString m_iconFile;
    QWidget* m_strip;
    StepDots* m_dots;
    OnboardingPage* m_page = nullptr;
    QWidget* m_buttonRow;
    QNButton* m_back;
    QNButton* m_secondary;
    QNButton* m_primary;
    QWidget* m_edge;
};

} // namespace quarn
