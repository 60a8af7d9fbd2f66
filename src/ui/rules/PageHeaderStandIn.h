#pragma once

// The strip over the Rules page: its title, the subtitle in the wide layout
// only, a flexible space and the page's controls at the trailing end, with
// a hairline along its foot. The settings window's own page header takes
// its place once the page stands in that window; this one has the same
// measures, so the page looks the same outside it.

#include "ui/rules/WindowLayoutStandIn.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace quarn {

class QNElidedText;
class Theme;

class StandInPageHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr double barHeight = 40.0;
    static constexpr double trailing = 12.0;
    static constexpr double spacing = 10.0;
    static constexpr double trailingSpacing = 8.0;
    // Room for the window's own buttons over the header in the narrow layout.
    static double leading(const StandInWindowLayout& layout) { return layout.narrow ? 84.0 : 20.0; }

    StandInPageHeader(Theme& theme, const QString& title, const std::optional<QString>& sub = std::nullopt,
        QWidget* parent = nullptr);

    // Controls at the trailing end, 8 apart, in the order added.
    void addTrailing(QWidget* widget);
    void setWindowLayout(const StandInWindowLayout& layout);

    QLabel* titleLabel() const { return m_title; }
    QNElidedText* subLabel() const { return m_sub; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    Theme& m_theme;
    StandInWindowLayout m_layout;
    QHBoxLayout* m_row;
    QLabel* m_title;
    QNElidedText* m_sub = nullptr;
    QHBoxLayout* m_trailing;
};

} // namespace quarn
