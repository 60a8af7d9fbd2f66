#pragma once

// The pop-up that shows where links no rule takes open, and offers every
// installed browser and each of its profiles instead. It needs only the
// model: the Rules page's fallback inspector and the General page both
// show it, and every choice is a change of the rules file through the
// model, refused like any other while rules.json has an error.

#include "ui/rules/InspectorState.h"
#include "ui/theme/QNPopup.h"

#include <vector>

namespace quarn {

class AppModel;
class QNAppLabel;
class Theme;

class FallbackPicker : public QNPopup {
    Q_OBJECT

public:
    // Theme and model must outlive it.
    FallbackPicker(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    QNAppLabel* label() const { return m_label; }

    // As wide as its label at most; a long name (a profile named like an
    // e-mail address) gives way, cut short, rather than widen its row.
    QSize minimumSizeHint() const override;
    // What the menu offers now.
    std::vector<FallbackChoice> choices() const;
    // Makes `target` the fallback.
    void choose(const Target& target);
    // Lays the menu out for the browsers as they are now; the menu does it
    // each time it opens.
    void fillMenu();

private:
    void refresh();

    AppModel& m_model;
    QNAppLabel* m_label;
};

} // namespace quarn
