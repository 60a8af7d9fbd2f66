#pragma once

// What the "Show me" run draws over the picker preview: the trigger's key
// cap, "+", a pointer that glides onto the mock link and clicks it, and the
// caption "click a link". TeachOverlayLayout says where each piece stands
// at each step; TeachOverlay moves them there with the step's animation
// and paints them into the preview. It takes no clicks.

#include "ui/pages/PickerPreviewState.h"
#include "ui/theme/Animated.h"

#include <QPointF>
#include <QSizeF>

#include <memory>

class QPainter;

namespace quarn {

class Theme;

struct TeachOverlayLayout {
    struct Element {
        bool shown = false;
        QPointF centre{}; // where it stands, or would come in while hidden

        bool operator==(const Element&) const = default;
    };

    Element keyCap;
    Element plus;
    Element pointer;
    Element caption;
    bool pressed = false;

    // The pieces for `step` in a preview of `size`, with the link's centre
    // at `link`; `hasKey` when the trigger is a key.
    static TeachOverlayLayout of(bool hasKey, PickerPreviewState::Teach step, QPointF link, QSizeF size);

    bool operator==(const TeachOverlayLayout&) const = default;
};

// The large key cap of the run, 78 by 58.
namespace KeyCapBig {

inline constexpr double width = 78.0;
inline constexpr double height = 58.0;

// Centred on `centre`; `pressed` from 0 (up) to 1 (down).
void paint(
    QPainter& painter, const Theme& theme, QPointF centre, const QString& glyph, const QString& name, double pressed);

} // namespace KeyCapBig

// The pointer of the run: the arrow with its tip near `point` and, while
// pressed, a click ring around it.
namespace TeachPointer {

void paint(QPainter& painter, const Theme& theme, QPointF point, double pressed);

} // namespace TeachPointer

class TeachOverlay : public QObject {
    Q_OBJECT

public:
    explicit TeachOverlay(Theme& theme, QObject* parent = nullptr);

    // The run moved to `step`; the pieces move with `animation` (none: at
    // once). The overlay itself fades in when a run shows it and out when
    // it ends.
    void setStep(PickerPreviewState::Teach step, const std::optional<Animation>& animation,
        const std::optional<PickerPreviewState::Key>& key, QPointF link, QSizeF size);
    // The preview changed size or the link moved: the pieces take their
    // places at once.
    void relayout(QPointF link, QSizeF size);

    PickerPreviewState::Teach step() const { return m_step; }
    // 0 to 1: how much of the overlay shows now.
    double opacity() const { return m_opacity.value(); }

    void paint(QPainter& painter, QSizeF size) const;

signals:
    void changed();

private:
    struct Piece {
        std::unique_ptr<Animated> x;
        std::unique_ptr<Animated> y;
        std::unique_ptr<Animated> shown;
    };

    void place(const TeachOverlayLayout& layout, const std::optional<Animation>& animation);
    Piece makePiece();
    static void move(
        Piece& piece, const TeachOverlayLayout::Element& element, const std::optional<Animation>& animation);

    Theme& m_theme;
    PickerPreviewState::Teach m_step = PickerPreviewState::Teach::none;
    std::optional<PickerPreviewState::Key> m_key;
    Animated m_opacity;
    Animated m_pressed;
    Piece m_keyCap;
    Piece m_plus;
    Piece m_pointer;
    Piece m_caption;
};

} // namespace quarn
