#pragma once

// One recent link in the tray window: a line with the source app's tile,
// the link, an arrow, the target's tile and the time, which opens and
// closes the row when clicked; and, while open, the caption saying where
// the link went and why, an "Open again in…" menu of the picker's entries
// and a "Make a rule" button, on a faint wash.

#include "app/AppModel.h"
#include "ui/menubar/RecentRowContent.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;

namespace quarn {

class AppTile;
class QNButton;
class QNPopup;
class Theme;

// The link on the line: the host in the text colour, right after it the
// path in the tertiary colour, on one line that ends in an ellipsis when it
// does not fit.
class RecentLinkText : public QWidget {
    Q_OBJECT

public:
    explicit RecentLinkText(Theme& theme, QWidget* parent = nullptr);

    void setText(const RecentRowContent::LinkText& text);
    const RecentRowContent::LinkText& text() const { return m_text; }
    // What fits the current width, as host and path.
    RecentRowContent::LinkText shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    RecentRowContent::LinkText m_text;
};

// The time on the line: digits of one width, so that times line up at the
// right edge; at least `minimumWidth` wide, wider for a longer time.
class RecentTime : public QWidget {
    Q_OBJECT

public:
    static constexpr double minimumWidth = 40.0;

    explicit RecentTime(Theme& theme, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double textWidth() const;

    Theme& m_theme;
    QString m_text;
};

// The clickable line: the whole rectangle takes clicks.
class RecentLine : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int lineHeight = 28;

    RecentLine(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    void setContent(const RecentRowContent& content);
    AppTile* sourceTile() const { return m_source; }
    RecentLinkText* linkText() const { return m_link; }
    AppTile* targetTile() const { return m_target; }
    RecentTime* time() const { return m_time; }
    // Between the tiles: an arrow to where the link opened, or a cross and
    // the target faded where it never did.
    QWidget* arrow() const { return m_arrow; }
    QWidget* cross() const { return m_cross; }
    bool targetFaded() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppTile* m_source;
    RecentLinkText* m_link;
    QWidget* m_arrow;
    QWidget* m_cross;
    AppTile* m_target;
    QGraphicsOpacityEffect* m_targetFade;
    RecentTime* m_time;
};

class RecentRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 6.0;

    // `toggle` runs when the line is clicked.
    RecentRow(Theme& theme, AppModel& model, RecentLink link, bool open, std::function<void()> toggle,
        QWidget* parent = nullptr);

    const RecentLink& link() const { return m_link; }
    // Shows `link` (the same link, its texts worked out again).
    void setLink(RecentLink link);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    const RecentRowContent& content() const { return m_content; }

    RecentLine* line() const { return m_line; }
    QWidget* openRow() const { return m_openRow; }
    QLabel* caption() const { return m_caption; }
    QNPopup* reopenPopup() const { return m_reopen; }
    QNButton* makeRuleButton() const { return m_makeRule; }

    // The "Open again in…" items as they are offered now.
    std::vector<RecentRowContent::ReopenItem> reopenItems() const;
    // Opens the link again in `target`; the row stays as it is.
    void reopen(const Target& target);
    // Makes a rule from the link, which the model shows on the Rules page.
    void makeRule();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void fillReopenMenu();
    void applyTheme();

    Theme& m_theme;
    AppModel& m_model;
    RecentLink m_link;
    bool m_open;
    std::function<void()> m_toggle;
    RecentRowContent m_content;

    RecentLine* m_line;
    QWidget* m_openRow;
    QLabel* m_caption;
    QNPopup* m_reopen;
    QNButton* m_makeRule;
};

} // namespace quarn
