#pragma once

// Pieces the General page and its sheets are built from: a section (its
// heading over its card), the program's own icon, a button that opens an
// outside link, a pop-up whose menu marks the current choice, and the small
// spinning indicator of work under way.

#include "core/Url.h"
#include "ui/theme/ChoiceMenu.h"
#include "ui/theme/Containers.h"
#include "ui/theme/Labels.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractScrollArea;

namespace quarn {

class QNButton;
class QNGroup;
class QNPopup;
class QNRow;
class Theme;

// A settings section: its heading directly above a card without inner
// padding. The first row added is the card's first (no divider above it).
class PageSection : public QWidget {
    Q_OBJECT

public:
    PageSection(Theme& theme, const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QNGroup* group() const { return m_group; }
    QNRow* addRow(double minHeight = 44.0);
    // Any other content of the card, such as a row that is not a QNRow.
    void addWidget(QWidget* widget);
    const std::vector<QNRow*>& rows() const { return m_rows; }

private:
    Theme& m_theme;
    QString m_title;
    QNGroup* m_group;
    std::vector<QNRow*> m_rows;
    bool m_hasContent = false;
};

// The program's icon from its bundle, `side` square; empty without one.
class ProgramIcon : public QWidget {
    Q_OBJECT

public:
    ProgramIcon(const QString& file, double side, QWidget* parent = nullptr);

    QString file() const { return m_file; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_file;
    double m_side;
};

// A button titled `title` with an outward arrow after it, for what opens
// outside the program; the caller says what a press does.
QNButton* outwardButton(Theme& theme, const QString& title, QWidget* parent = nullptr);
// An outward button that opens `url` through the model (web links by the
// user's rules, others by the system).
QNButton* linkButton(Theme& theme, const QString& title, const Url& url, QWidget* parent = nullptr);

// A small indeterminate progress indicator: twelve spokes, one brighter,
// going round once a second while it is shown.
class Spinner : public QWidget {
    Q_OBJECT

public:
    static constexpr double side = 16.0;

    explicit Spinner(Theme& theme, QWidget* parent = nullptr);

    // The spoke drawn brightest now.
    int leadingSpoke() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Theme& m_theme;
    QTimer m_frames;
};

} // namespace quarn
