#pragma once

// The import sheet: one row for each app, profile or source app an
// imported rules file needs and this computer lacks, each with a menu of
// what to do about it, then Cancel and Import. It shows for as long as the
// model holds the pending import it was made for; both buttons end that.

#include "ui/pages/ImportSheetState.h"
#include "ui/pages/Sheet.h"

#include <vector>

namespace quarn {

class AppModel;
class QNButton;
class QNLabel;
class QNPopup;
class Theme;

// The amber question mark at the start of a gap's row.
class GapBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr double side = 20.0;

    explicit GapBadge(Theme& theme, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

class ImportSheet : public SheetFrame {
    Q_OBJECT

public:
    ImportSheet(Theme& theme, AppModel& model, PendingImport pending, QWidget* parent = nullptr);

    const ImportSheetState& state() const { return m_state; }
    const std::string& pendingID() const { return m_state.pending().id; }

    QNLabel* header() const { return m_header; }
    // One per gap, in the order of the pending import's gaps.
    QNLabel* gapLabel(std::size_t index) const { return m_gapLabels.at(index); }
    QNPopup* gapPopup(std::size_t index) const { return m_popups.at(index); }
    QNButton* cancelButton() const { return m_cancel; }
    QNButton* importButton() const { return m_import; }

    // Lays out the menu of the gap at `index` as it is now; the menu does
    // it each time it opens.
    void fillMenu(std::size_t index);
    void choose(std::size_t index, std::optional<Target> choice);
    void cancel();
    void import();

private:
    void refresh();

    Theme& m_theme;
    AppModel& m_model;
    ImportSheetState m_state;
    QNLabel* m_header;
    std::vector<QNLabel*> m_gapLabels;
    std::vector<QNPopup*> m_popups;
    QNButton* m_cancel;
    QNButton* m_import;
};

} // namespace quarn
