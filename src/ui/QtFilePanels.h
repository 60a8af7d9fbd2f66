#pragma once

// The file panels as Qt file dialogs, and the application panel as the
// app chooser (AppChooser), run modally on the main thread. Each panel is a
// dialog of the program's window it was asked from (out of the taskbar,
// over that window), and comes forward over whatever else is on screen
// before it runs. Qt's own file dialog is used rather than the desktop's,
// so that a save location always gets an allowed extension; it is drawn in
// the theme's colours, following its appearance, wide enough for its
// columns, and opens where the last panel left off, at first in the home
// folder. Applications are no files to look for in folders here: the
// chooser lists the installed ones by name.

#include "platform/FilePanels.h"

#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace quarn {

class Theme;
struct Platform;

class QtFilePanels : public FilePanels {
public:
    // The panels are drawn with `theme`; the application panel lists the
    // apps of `platform`. Both must outlive the panels. Until it has them
    // there is no app to choose, and the file panels have Qt's own look.
    void setAppChooser(Theme& theme, const Platform& platform);

    std::optional<std::string> chooseSaveLocation(
        const std::string& name, const std::vector<std::string>& extensions) override;
    std::optional<std::string> chooseFile(const std::vector<std::string>& extensions) override;
    std::optional<std::string> chooseApplication() override;

    // The dialog's filter for these extensions ("JSON (*.json)"); all files
    // when there are none.
    static QString nameFilter(const std::vector<std::string>& extensions);
    // `path`, or `path` with the first extension added when it does not end
    // in one of them (letter case aside).
    static QString withAllowedExtension(const QString& path, const std::vector<std::string>& extensions);

    // The colours a file panel is drawn with in the theme as it is now.
    static QPalette panelPalette(const Theme& theme);
    // The window a panel asked for now belongs to: the program's active
    // window, else one it shows; none while it shows none (asked for from
    // the tray).
    static QWidget* ownerWindow();

    // Where the next file panel opens: the folder the last one was left
    // in, else the home folder.
    QString startFolder() const;

private:
    class CheckedFileDialog;
    // Sets a new dialog up: where it opens, its look, its size.
    void prepare(CheckedFileDialog& dialog);
    std::optional<std::string> run(CheckedFileDialog& dialog);

    Theme* m_theme = nullptr;
    const Platform* m_platform = nullptr;
    QString m_lastFolder;
};

} // namespace quarn
