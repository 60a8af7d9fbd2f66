#pragma once

// What the Rules page's inspector shows for the fallback (and for a
// selected rule that no longer exists): the links no rule took in the
// range, and the fallback picker to send them elsewhere.

#include "ui/rules/InspectorParts.h"

#include <QWidget>

#include <cstdint>

class QLabel;

namespace quarn {

class AppModel;
class FallbackPicker;
class Theme;

class FallbackInspector : public QWidget {
    Q_OBJECT

public:
    FallbackInspector(Theme& theme, AppModel& model, InspectorActions actions, QWidget* parent = nullptr);

    // The links that took the fallback in the page's range, and its caption.
    void setCount(std::int64_t count, const QString& period);

    InspectorBar* bar() const { return m_bar; }
    Hero* hero() const { return m_hero; }
    FallbackPicker* picker() const { return m_picker; }

private:
    void refresh();
    void applyTheme();

    Theme& m_theme;
    AppModel& m_model;
    std::int64_t m_count = 0;
    QString m_period;

    InspectorBar* m_bar;
    QLabel* m_title;
    Hero* m_hero;
    QLabel* m_openIn;
    FallbackPicker* m_picker;
};

} // namespace quarn
