#pragma once

// The Picker page of the settings window: when the picker shows, where and
// with which entry picked, whether it offers a rule and lets Ctrl+C copy
// the link; beside them the preview and the list of entries in the
// picker's order. Every setting is a user default, read afresh whenever
// one of them or the model's browsers change; the page keeps nothing. It
// offers what the desktop session can honour and says what it cannot.

#include "ui/pages/PickerPageState.h"

#include <QWidget>

class QLabel;

namespace quarn {

class AppModel;
class PageHeader;
class PickerOrderList;
class PickerPreview;
class QNNote;
class QNPopup;
class QNSwitch;
class Theme;
class TwoColumns;
class WindowEnvironment;

class PickerPage : public QWidget {
    Q_OBJECT

public:
    static constexpr double orderRowHeight = 40.0;

    // Theme and model must outlive the page. The header and the columns
    // follow the settings window's `environment`; without one the page lays
    // itself out as wide.
    PickerPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);

    PageHeader* header() const { return m_header; }
    TwoColumns* columns() const { return m_columns; }
    QNPopup* triggerPopup() const { return m_trigger; }
    QNNote* triggerNote() const { return m_triggerNote; }
    QNPopup* placementPopup() const { return m_placement; }
    // Shown in the pop-up's place where the desktop places the picker.
    QLabel* placementFixed() const { return m_placementFixed; }
    // Shown where the desktop has a say in the placement.
    QNNote* placementNote() const { return m_placementNote; }
    QNPopup* startPopup() const { return m_start; }
    QNNote* startNote() const { return m_startNote; }
    QNSwitch* offersRuleSwitch() const { return m_offersRule; }
    QNSwitch* copiesSwitch() const { return m_copies; }
    PickerPreview* preview() const { return m_preview; }
    PickerOrderList* orderList() const { return m_order; }

    // The menus as they would open now.
    void fillTriggerMenu();
    void fillPlacementMenu();
    void fillStartMenu();

private:
    QWidget* buildTrigger();
    QWidget* buildPlace();
    QWidget* buildSwitches();
    QWidget* titled(const QString& title, QWidget* content);
    void refresh();

    Theme& m_theme;
    AppModel& m_model;
    PageHeader* m_header;
    TwoColumns* m_columns;
    QNPopup* m_trigger = nullptr;
    QNNote* m_triggerNote = nullptr;
    QNPopup* m_placement = nullptr;
    QLabel* m_placementFixed = nullptr;
    QNNote* m_placementNote = nullptr;
    QNPopup* m_start = nullptr;
    QNNote* m_startNote = nullptr;
    QNSwitch* m_offersRule = nullptr;
    QNSwitch* m_copies = nullptr;
    PickerPreview* m_preview = nullptr;
    PickerOrderList* m_order = nullptr;
};

// What the settings window builds for its Picker page.
QWidget* makePickerPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);

} // namespace quarn
