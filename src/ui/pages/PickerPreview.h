#pragma once

// The Picker page's live preview, 300 high: a chat window with a link in
// it; pressing and holding the link opens a mock picker beside it (or in
// the middle, as the placement says) that follows the page's settings, and
// a click on a row shows where the link would have opened. "Show me" plays
// the scripted run over it; "Try the real picker" shows the real picker
// through the model. What it decides is PickerPreviewState's; this draws
// it, back to front: the chat window, the held key's cap and the run's
// overlay, the mock picker, the toast, and the footer.

#include "ui/pages/PickerPreviewState.h"
#include "ui/pages/TeachOverlay.h"
#include "ui/theme/Animated.h"

#include <QWidget>

class QLabel;

namespace quarn {

class AppModel;
class MockChat;
class MockPicker;
class QNButton;
class QNKey;
class Theme;

class PickerPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr double previewHeight = PickerPreviewState::previewHeight;
    static constexpr double cornerRadius = 12.0;
    static constexpr double toastTop = 206.0;
    static constexpr double toastHeight = 28.0;

    // Theme and model must outlive it. Its delays run on the model's
    // scheduler.
    PickerPreview(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    // The page's entries and settings, handed in on every change.
    void setInputs(PickerPageTexts::PreviewInputs inputs);
    const PickerPageTexts::PreviewInputs& inputs() const { return m_state.inputs(); }

    PickerPreviewState& state() { return m_state; }
    const TeachOverlay& overlay() const { return m_overlay; }
    MockChat* chat() const { return m_chat; }
    MockPicker* picker() const { return m_picker; }
    // The layers under and over the mock picker (key cap, overlay and the
    // card's shadow; the toast).
    QWidget* underLayer() const { return m_under; }
    QWidget* overLayer() const { return m_over; }
    QLabel* hintLabel() const { return m_hint; }
    QNButton* showMeButton() const { return m_showMe; }
    QNButton* tryButton() const { return m_try; }

    // 0 to 1, as drawn now: the held key's cap and the toast.
    double keyCapAmount() const { return m_keyCap.value(); }
    double toastAmount() const { return m_toast.value(); }
    // Where the toast stands when fully in.
    QRectF toastRect() const;
    // The footer's row along the bottom edge; the mock picker ends above it.
    QRect footerRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void changed(const PickerPreviewState::Change& change);
    void refresh();
    void placePicker();
    void placeFooter();
    // Whether the layers under and over the mock picker have anything to
    // draw; they are there only while they have.
    bool underShows() const;
    bool overShows() const;
    void followLayers();
    void paintUnder(QPainter& painter);
    void paintOver(QPainter& painter);
    std::optional<Animation> motion() const;

    Theme& m_theme;
    AppModel& m_model;
    PickerPreviewState m_state;
    TeachOverlay m_overlay;
    Animated m_keyCap;
    Animated m_toast;
    QString m_toastText;
    QString m_keyGlyph;

    MockChat* m_chat;
    QWidget* m_under;
    MockPicker* m_picker;
    QWidget* m_over;
    QLabel* m_hint;
    QNButton* m_showMe;
    QNButton* m_try;
    QNKey* m_keyStamp;
};

} // namespace quarn
