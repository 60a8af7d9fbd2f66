#pragma once

// The legend of the flow chart's links, in a pill that floats at the foot
// of the chart: what a thick line means, and the dashed lines of rules that
// are off and of rules that never run.

#include "ui/theme/Color.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace quarn {

class Theme;

namespace ChartLegend {

struct Item {
    QString text;
    // The colour of the dashed sample before the text; none: no sample.
    std::optional<DynamicColor> sample;
};

std::vector<Item> items();

inline constexpr double spacing = 18.0; // between items
inline constexpr double sampleSpacing = 6.0; // between a sample and its text
inline constexpr double fontSize = 12.0;
// A sample is a 22-by-6 frame holding a line from (1, 3) to (21, 3), 2
// wide with round caps, dashed 3 drawn, 4 apart.
inline constexpr double sampleWidth = 22.0;
inline constexpr double sampleHeight = 6.0;

} // namespace ChartLegend

// The legend in its pill: 14 in on each side, 30 high, a card-coloured
// capsule with a hairline edge and a soft shadow. The widget is larger
// than the pill by room for the shadow.
class LegendPill : public QWidget {
    Q_OBJECT

public:
    static constexpr double height = 30.0;
    static constexpr double padding = 14.0;
    static constexpr int room = 12;

    explicit LegendPill(Theme& theme, QWidget* parent = nullptr);

    // The pill inside the widget.
    QRectF pillRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double contentWidth() const;

    Theme& m_theme;
};

} // namespace quarn
