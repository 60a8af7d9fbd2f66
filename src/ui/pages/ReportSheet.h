#pragma once

// The diagnostic report sheet: which parts go into the report, a preview of
// the log as the report would hold it, the report's file name, and Save to
// File…, Email to Support… and Cancel. Made afresh each time it opens; it
// says `closed` when it is done, and the page takes it away.

#include "ui/pages/ReportSheetState.h"
#include "ui/pages/Sheet.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace quarn {

class AppModel;
class QNButton;
class QNCheck;
class QNLabel;
class Theme;

// The preview's box: its lines one under another, each cut short in the
// middle when too long, on the backdrop colour inside a hairline.
class PreviewBox : public QWidget {
    Q_OBJECT

public:
    static constexpr double fontSize = 11.5;
    static constexpr double padding = 10.0;
    static constexpr double lineSpacing = 3.0;
    static constexpr double cornerRadius = 8.0;

    explicit PreviewBox(Theme& theme, QWidget* parent = nullptr);

    const std::vector<QString>& lines() const { return m_lines; }
    void setLines(std::vector<QString> lines);
    // The line as it fits the box now.
    QString shownLine(std::size_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::vector<QString> m_lines;
};

class ReportSheet : public SheetFrame {
    Q_OBJECT

public:
    ReportSheet(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    const ReportSheetState& state() const { return m_state; }

    // The four parts, in the order shown: log, rules, browsers, full links.
    QNCheck* partCheck(int index) const { return m_checks.at(static_cast<std::size_t>(index)); }
    QNLabel* partLabel(int index) const { return m_labels.at(static_cast<std::size_t>(index)); }
    QLabel* alwaysLabel() const { return m_always; }
    PreviewBox* preview() const { return m_preview; }
    QLabel* failureLine() const { return m_failure; }
    QLabel* fileName() const { return m_fileName; }
    QNButton* cancelButton() const { return m_cancel; }
    QNButton* saveButton() const { return m_save; }
    QNButton* emailButton() const { return m_email; }

    void cancel();
    void save();
    void email();

signals:
    void closed();

private:
    void setPart(int index, bool on);
    void refresh();
    void applyTheme();

    Theme& m_theme;
    AppModel& m_model;
    ReportSheetState m_state;
    QNLabel* m_header;
    std::vector<QNCheck*> m_checks;
    std::vector<QNLabel*> m_labels;
    QWidget* m_fullLinksRow = nullptr;
    QLabel* m_always;
    PreviewBox* m_preview;
    QLabel* m_failure;
    QLabel* m_fileName;
    QLabel* m_note;
    QNButton* m_cancel;
    QNButton* m_save;
    QNButton* m_email;
};

} // namespace quarn
