#pragma once

// The chat app's window inside the picker preview: a workspace sidebar and
// a channel where someone posted a link to Quarn's web site. It only
// reports: a press on the link began or ended, a press lasted long enough
// (LinkPress), a single tap elsewhere on the window, and where the link's
// centre lies. The preview drives the link's tint and the pulsing ring
// around it. It fills the preview, the window 12 in from the sides and top
// and 52 above the bottom.

#include "ui/pages/LinkPress.h"
#include "ui/theme/Animated.h"
#include "ui/theme/FrameLoop.h"
#include "ui/theme/KeptPicture.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

namespace quarn {

class Theme;

class MockChat : public QWidget {
    Q_OBJECT

public:
    static constexpr double sideMargin = 12.0;
    static constexpr double topMargin = 12.0;
    static constexpr double bottomMargin = 52.0;
    static constexpr double sidebarWidth = 104.0;
    static constexpr double pulsePeriod = 1.4; // seconds
    // The ring is drawn in this many equal changes each time it swells: it
    // comes at its brightest, grows by a few pixels and fades, a third of
    // its strength a step, the steps close together at the start, where the
    // swell is quick. Each step wakes the program; three a swell read as a
    // pulse.
    static constexpr int pulseSteps = 3;
    // Swells after a change: enough to draw the eye to the link, then the
    // ring rests at its brightest, where a swell starts, and the page, open
    // for hours with nothing changing, is left alone.
    static constexpr int swellsAfterChange = 3;

    // The chat app's own two colours: its sidebar, and its links and
    // selected channel.
    static const QColor& sidebarColor();
    static const QColor& linkColor();

    static const QString workspace;
    static const QString sender;
    static const QString message;
    static const QString linkTooltip;
    // The link's text: the host of Quarn's web site.
    static QString linkText();

    // Where the pieces lie in a widget of `size`.
    struct Layout {
        QRectF window;
        QRectF sidebar;
        QRectF pane;
        QRectF message; // the wrapped text
        QRectF link; // with its 2 of padding at the sides
    };
    static Layout layout(QSizeF size);

    MockChat(Theme& theme, Scheduler& scheduler, QWidget* parent = nullptr);

    LinkPress& press() { return m_press; }
    // The link's rectangle and centre now.
    QRectF linkRect() const;
    QPointF linkCentre() const { return linkRect().center(); }

    void setLinkHot(bool hot);
    // The ring swells a few times each time something changes: it comes,
    // or the user acts in the window (FrameLoop::used); then it rests until
    // the next change.
    void setPulse(bool pulse);
    bool pulse() const { return m_pulse; }
    // Whether the ring swells now, rather than rests or is off.
    bool isSwelling() const;
    // 0 to 1: how strongly the link is tinted now.
    double hotAmount() const { return m_hot.value(); }
    // The ring's opacity and scale at this moment of its swell: the last of
    // its steps it has reached, or the first while it rests.
    struct Ring {
        double opacity = 0.0;
        double scale = 1.0;
        int step = 0;
    };
    Ring ring() const;
    // Where the ring may draw at its largest; all a frame of its swell repaints.
    QRect ringBounds() const;
    // The ring's frames: they come while it pulses and can be seen.
    const FrameLoop& pulseFrames() const { return *m_pulseFrames; }

signals:
    void pressing(bool pressing);
    void opened();
    void tapped();
    // The link's centre moved; in this widget's coordinates, which are the
    // preview's.
    void linkMoved(QPointF centre);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void reportLink();
    void paintSidebar(QPainter& painter, const Layout& layout);
    void paintPane(QPainter& painter, const Layout& layout, double hot);
    void paintRing(QPainter& painter, const QRectF& link);
    const QImage& ringPicture(const Ring& ring, const QRectF& link);
    // Something changed: the ring swells (again from its rest, or on).
    void swell();
    void pulseFrame();
    double secondsSwelling() const;

    Theme& m_theme;
    LinkPress m_press;
    Animated m_hot;
    bool m_pulse = false;
    // When its swells began, and when it comes to rest.
    Clock::Monotonic m_pulseStart{};
    Clock::Monotonic m_pulseRestsAt{};
    FrameLoop* m_pulseFrames;
    mutable QRectF m_link; // for m_linkSize
    mutable QSize m_linkSize{-1, -1};
    // The window without the ring, as last drawn, and the link's tint in it.
    KeptPicture m_still;
    double m_stillHot = 0.0;
    // The ring at each of its steps, drawn once: a curved outline rasterised
    // anew at every frame costs more than the frame itself.
    std::vector<QImage> m_ringPictures;
    QRectF m_ringLink;
    QColor m_ringColor;
    bool m_linkDown = false;
    std::optional<QPointF> m_tapStart;
    std::optional<QPointF> m_reported;
};

// The square picture of the chat's workspace and its sender.
namespace MockAvatar {
void paint(QPainter& painter, const QRectF& box, double radius);
} // namespace MockAvatar

} // namespace quarn
