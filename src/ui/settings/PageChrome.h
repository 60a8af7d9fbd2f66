#pragma once

// The small views that frame the settings window and its pages: the
// sidebar's row (NavRow), the breathing status dot (PulseDot), a wordmark
// that opens a web page (WordmarkLink), the header strip of every page
// (PageHeader) and the scrolling, centred column of the General and
// Browsers pages (PageColumn).

#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SidebarState.h"
#include "ui/theme/Animated.h"
#include "ui/theme/Color.h"
#include "ui/theme/FrameLoop.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quarn {

class AppModel;
class QNButton;
class QNElidedText;
class Theme;
class WindowEnvironment;

// A sidebar row: its content side by side, 8 apart and 8 in from each end,
// 28 high, on a rounded highlight: the selection colour while it is the
// chosen row (whatever the pointer does), a wash under the pointer, else
// nothing. The whole row takes the click; its content never does.
class NavRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double rowHeight = 28.0;
    static constexpr double padding = 8.0;
    static constexpr double spacing = 8.0;
    static constexpr double cornerRadius = 6.0;

    explicit NavRow(Theme& theme, QWidget* parent = nullptr);

    void addWidget(QWidget* widget, int stretch = 0);
    void addStretch();

    bool isOn() const { return m_on; }
    void setOn(bool on);
    bool isHovered() const { return m_hover; }
    // The highlight painted now.
    QColor fill() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    QHBoxLayout* m_layout;
    bool m_on = false;
    bool m_hover = false;
    Animated m_onAmount;
    Animated m_hoverAmount;
};

// A dot with a halo that breathes (Breath) for a few breaths each time
// something changes: it is shown, its colours change, or the user acts in
// its window (FrameLoop::used); then it rests until the next change. 13
// across, the dot 7 across at its centre. It is drawn anew only while its
// window can be seen.
class PulseDot : public QWidget {
    Q_OBJECT

public:
    static constexpr double side = 13.0;
    static constexpr double dotSide = 7.0;
    // The widget reaches this far past its 13-point frame on each side, so
    // the halo at its largest (1.35 times) is not cut off.
    static constexpr double room = 3.0;

    PulseDot(Theme& theme, const DynamicColor& color, const DynamicColor& halo, QWidget* parent = nullptr);

    void setColors(const DynamicColor& color, const DynamicColor& halo);
    DynamicColor color() const { return m_color; }
    DynamicColor halo() const { return m_halo; }
    // The halo now: at rest until the dot is first shown, and once it has
    // breathed its breaths since the last change.
    Breath breath() const;
    bool isBreathing() const { return m_started.has_value(); }
    // Its frames: they come while it breathes and can be seen.
    const FrameLoop& frames() const { return *m_frames; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Something changed: it breathes (on, or again from its rest).
    void wake();
    void frame();
    double secondsBreathing() const;
    // Its breaths since the last change are over, or never began.
    bool hasRested() const;

    Theme& m_theme;
    DynamicColor m_color;
    DynamicColor m_halo;
    // When it began to breathe, and when it comes to rest, while it breathes.
    std::optional<Clock::Monotonic> m_started;
    Clock::Monotonic m_restsAt{};
    FrameLoop* m_frames;
};

// An image of the program's resources, `height` high and as wide as its
// proportions make it, tinted: Theme::label under the pointer,
// Theme::tertiary otherwise. Clicking it opens `url` through the rules.
// `label` is its tooltip and its name for assistive technology.
class WordmarkLink : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double verticalPadding = 4.0;

    WordmarkLink(Theme& theme, AppModel& model, const QString& image, double height, const std::string& url,
        const QString& label, QWidget* parent = nullptr);

    std::string url() const { return m_url; }
    // The image's file; empty when the program has no such image.
    QString imageFile() const { return m_file; }
    QColor tint() const;
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage shape(QSize pixels) const;

    Theme& m_theme;
    QString m_file;
    double m_height;
    double m_aspect = 1.0;
    std::string m_url;
    bool m_hover = false;
    Animated m_hoverAmount;
    mutable QImage m_shape;
};

// The 40-high strip over every settings page: in the narrow layout the
// button that shows the sidebar, then the title, the subtitle when there is
// one (cut to one line), a flexible space and the page's own controls. Its
// empty parts move the window; a hairline runs along its foot. Without an
// environment (outside the settings window) it lays itself out as wide.
class PageHeader : public QWidget {
    Q_OBJECT

public:
    PageHeader(Theme& theme, WindowEnvironment* environment, const QString& title,
        const std::optional<QString>& sub = std::nullopt, QWidget* parent = nullptr);

    // Controls at the trailing end, 8 apart, in the order added.
    void addTrailing(QWidget* widget);

    QString title() const;
    std::optional<QString> sub() const;
    QLabel* titleLabel() const { return m_title; }
    QNElidedText* subLabel() const { return m_sub; }
    QNButton* sidebarButton() const { return m_sidebarButton; }
    WindowLayout windowLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLayout();
    void applyTheme();

    Theme& m_theme;
    QPointer<WindowEnvironment> m_environment;
    QHBoxLayout* m_row;
    QNButton* m_sidebarButton;
    QLabel* m_title;
    QNElidedText* m_sub = nullptr;
    QHBoxLayout* m_trailing;
};

// A scrolling page body: its content stacked leading-aligned 22 apart, at
// most `width` wide and centred in the page, 24 in from the sides and the
// foot and 22 below the top. The page card shows through.
class PageColumn : public QScrollArea {
    Q_OBJECT

public:
    static constexpr double spacing = 22.0;
    static constexpr double sidePadding = 24.0;
    static constexpr double topPadding = 22.0;
    static constexpr double bottomPadding = 24.0;

    PageColumn(double width, QWidget* parent = nullptr);

    void addWidget(QWidget* widget);
    QVBoxLayout* contentLayout() const { return m_layout; }
    // The column that holds the content.
    QWidget* column() const { return m_column; }

private:
    QWidget* m_column;
    QVBoxLayout* m_layout;
};

} // namespace quarn
