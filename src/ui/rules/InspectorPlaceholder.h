#pragma once

// The inspector's place on the Rules page: a column beside the chart in the
// wide layout, an overlay over it otherwise. Until the inspectors arrive it
// names what is selected, and the overlay's close button closes it.

#include "ui/rules/ChartSelection.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quarn {

class AppModel;
class QNButton;
class QNElidedText;
class Theme;

class InspectorPlaceholder : public QWidget {
    Q_OBJECT

public:
    // With a `close` action the inspector shows a close button that runs it.
    InspectorPlaceholder(Theme& theme, AppModel& model, std::function<void()> close = {}, QWidget* parent = nullptr);

    void setSelection(const ChartSelection& selection);
    const ChartSelection& selection() const { return m_selection; }
    QString title() const;
    QString subtitle() const;
    QNButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void applyTheme();

    Theme& m_theme;
    AppModel& m_model;
    ChartSelection m_selection;
    QLabel* m_title;
    QNElidedText* m_subtitle;
    QNButton* m_close = nullptr;
};

} // namespace quarn
