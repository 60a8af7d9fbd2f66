#pragma once

// The file panels as Qt file dialogs, and the application panel as the
// app chooser (AppChooser), run modally on the main thread. Each panel comes
// forward over whatever else is on screen before it runs. Qt's own file
// dialog is used rather than the desktop's, so that a save location always
// gets an allowed extension. Applications are no files to look for in
// folders here: the chooser lists the installed ones by name.

#include "platform/FilePanels.h"

#include <QString>
#include <QStringList>

namespace quarn {

class Theme;
struct Platform;

class QtFilePanels : public FilePanels {
public:
    // The application panel lists the apps of `platform`, drawn with
    // `theme`; both must outlive the panels. Until it has them there is no
    // app to choose.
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

private:
    Theme* m_theme = nullptr;
    const Platform* m_platform = nullptr;
};

} // namespace quarn
