#pragma once

// The pieces every inspector of the Rules page is built from: the title bar
// (InspectorBar) with the overlay's close button, the square icon buttons
// of the bar (IconAction), the header with the two app tiles and the names
// under them (Hero), and the scrolling column below (InspectorBody).

#include "ui/theme/Animated.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quarn {

class AppModel;
class AppTile;
class Theme;
struct ChartSelection;

// What an inspector can ask of the page it sits in: to select something
// else, and, in the overlay only, to close.
struct InspectorActions {
    std::function<void(const ChartSelection&)> select;
    // None in the column beside the chart.
    std::function<void()> close;
};

// A 40-high row of the caller's content, 18 in from the leading edge and 10
// from the trailing one, over a hairline. With a `close` action it ends in
// a close button that runs it.
class InspectorBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double barHeight = 40.0;

    InspectorBar(Theme& theme, QString title, std::function<void()> close, QWidget* parent = nullptr);

    // The inspector's title; the content shows it, the bar does not.
    const QString& title() const { return m_title; }
    void setTitle(QString title) { m_title = std::move(title); }

    void addWidget(QWidget* widget, int stretch = 0);
    void addStretch();
    // None without a close action.
    QAbstractButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_title;
    QHBoxLayout* m_content;
    QAbstractButton* m_close = nullptr;
};

// A symbol on a 28-point square that shows a faint wash under the pointer;
// a `danger` one turns red there. Drawn at 35 % opacity while disabled, when
// it takes no pointer. `help` is its tooltip and its accessible name. The
// pointer's coming and going eases the wash and the colour in and out.
class IconAction : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double side = 28.0;
    static constexpr double symbolSize = 12.0;
    static constexpr double cornerRadius = 6.0;

    IconAction(Theme& theme, std::string symbol, const QString& help, bool danger = false, QWidget* parent = nullptr);

    const std::string& symbol() const { return m_symbol; }
    bool isDanger() const { return m_danger; }
    bool isHovered() const { return m_hover; }
    // The symbol's colour now.
    QColor symbolColor() const;
    // The opacity it is drawn at now.
    double opacity() const;

    // Enables or disables it, its dimming moving by `animation` (at once
    // without one).
    void setAvailable(bool enabled, const std::optional<Animation>& animation);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHover(bool hover);

    Theme& m_theme;
    std::string m_symbol;
    bool m_danger;
    bool m_hover = false;
    Animated m_hoverAmount;
    Animated m_enabledAmount;
};

// The inspector's header: the tiles of `from` and `to`, 44 points, joined by
// a dotted line ending in a chevron, and under them the name and, smaller,
// the caption, centred.
class Hero : public QWidget {
    Q_OBJECT

public:
    static constexpr double tileSize = 44.0;
    static constexpr double connectorWidth = 56.0;

    Hero(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    void setValues(const std::string& from, const std::string& to, const QString& name, const QString& caption);

    AppTile* fromTile() const { return m_from; }
    AppTile* toTile() const { return m_to; }
    QString name() const;
    QString caption() const;

private:
    void applyTheme();

    Theme& m_theme;
    AppTile* m_from;
    AppTile* m_to;
    QLabel* m_name;
    QLabel* m_caption;
};

// The dotted line of a Hero: round dots 1.5 across, one every 3.1 points,
// over whatever the chevron leaves of its width.
class HeroConnector : public QWidget {
    Q_OBJECT

public:
    static constexpr double dot = 1.5;
    static constexpr double pitch = 3.1;
    static constexpr double chevronSize = 9.0;

    explicit HeroConnector(Theme& theme, QWidget* parent = nullptr);

    // The centres of the dots drawn along the line.
    std::vector<double> dotCentres() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double chevronSide() const;

    Theme& m_theme;
};

// The inspector's scrolling column: its items stacked 20 apart, 18 in from
// the sides, 16 below the top and 22 above the foot.
class InspectorBody : public QScrollArea {
    Q_OBJECT

public:
    static constexpr double spacing = 20.0;

    explicit InspectorBody(Theme& theme, QWidget* parent = nullptr);

    void addWidget(QWidget* widget);
    QVBoxLayout* contentLayout() const { return m_layout; }

private:
    Theme& m_theme;
    QVBoxLayout* m_layout;
};

} // namespace quarn
