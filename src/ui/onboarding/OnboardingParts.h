#pragma once

// The small pieces the onboarding pages are made of: themed text, the
// program's icon with its shadow, the step dots, the dotted connector of
// the default-browser picture, a welcome feature row, and an app tile
// drawn into another widget's painting.

#include "ui/theme/Animated.h"
#include "ui/theme/Color.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

class QPainter;

namespace quarn {

class AppModel;
class AppTile;
class OnboardingState;
class Theme;

namespace OnboardingFonts {
// The pages' titles: 24 bold, drawn a little tighter.
QFont title();
} // namespace OnboardingFonts

// A label in a palette colour that follows the theme.
class ThemedText : public QLabel {
    Q_OBJECT

public:
    ThemedText(Theme& theme, const QString& text, const QFont& font, const DynamicColor& color,
        Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop, bool wrap = true, QWidget* parent = nullptr);

    void setColor(const DynamicColor& color);

private:
    void applyTheme();

    Theme& m_theme;
    DynamicColor m_color;
};

// The program's icon drawn `drawn` points square, centred in a `box`-square
// place, so that it spills over its place; with a soft shadow below when asked.
class OnboardingIcon : public QWidget {
    Q_OBJECT

public:
    OnboardingIcon(const QString& file, double drawn, double box, bool shadow, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    double m_drawn;
    double m_box;
};

// The four step dots: a wide accent capsule for the current step, small
// faint ones for the others, springing from one to the next.
class StepDots : public QWidget {
    Q_OBJECT

public:
    static constexpr double dotHeight = 7.0;
    static constexpr double currentWidth = 16.0;
    static constexpr double otherWidth = 7.0;
    static constexpr double spacing = 6.0;

    StepDots(Theme& theme, OnboardingState& state, QWidget* parent = nullptr);

    // Where each dot is drawn now.
    std::array<QRectF, 4> dotRects() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    Theme& m_theme;
    OnboardingState& m_state;
    std::array<std::unique_ptr<Animated>, 4> m_current; // 1 for the current step
};

// A row of dots from left to right, 40 by 2.
class DottedConnector : public QWidget {
    Q_OBJECT

public:
    explicit DottedConnector(Theme& theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// One feature of the welcome page: the symbol (or the name of a key) on a
// tile, the title and the detail beside it.
class FeatureRow : public QWidget {
    Q_OBJECT

public:
    FeatureRow(Theme& theme, const char* symbol, const QString& title, const QString& detail, const QString& key = {},
        QWidget* parent = nullptr);
};

// An app tile that is drawn into other painting (turned, faded, scaled)
// rather than shown as a widget of its own.
class TilePainter {
public:
    TilePainter(Theme& theme, AppModel& model, double size);
    ~TilePainter();

    // Draws the tile of `id` with its top-left corner at the painter's origin.
    void paint(QPainter& painter, const std::string& id);

private:
    std::unique_ptr<AppTile> m_tile;
};

} // namespace quarn
