#pragma once

// The look of what Qt draws itself — pop-up menus, tooltips and scroll
// bars — in the theme's colours and font, for every such widget of the
// program, those made later included, and following the theme when the
// appearance or the accent changes. While it lives, the application's style
// is a proxy of the style it had, which draws those three; when it goes,
// the application gets a fresh copy of its own style back. One at a time.

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

class QStyle;

namespace quarn {

class Theme;

class AppStyle : public QObject {
    Q_OBJECT

public:
    // Scroll bars: as thick as this, with a handle no shorter than the other.
    static constexpr int scrollBarExtent = 10;
    static constexpr int scrollBarHandleMinimum = 32;

    // The theme must outlive this.
    explicit AppStyle(Theme& theme, QObject* parent = nullptr);
    ~AppStyle() override;
    AppStyle(const AppStyle&) = delete;
    AppStyle& operator=(const AppStyle&) = delete;

    // What menus and tooltips are drawn with in the theme as it is now.
    static QPalette menuPalette(const Theme& theme);
    static QPalette toolTipPalette(const Theme& theme);
    static QFont menuFont();
    static QFont toolTipFont();

private:
    void apply();

    Theme& m_theme;
    QPointer<QStyle> m_style;
    QString m_previousStyle;
};

} // namespace quarn
