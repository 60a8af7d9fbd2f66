#pragma once

// The file panels as Qt file dialogs, run modally on the main thread. Each
// panel comes forward over whatever else is on screen before it runs.
// Qt's own dialog is used rather than the desktop's, so that an application
// bundle (a folder) can be chosen like a file and a save location always
// gets an allowed extension.

#include "platform/FilePanels.h"

#include <QString>
#include <QStringList>

#include <filesystem>

namespace quarn {

class QtFilePanels : public FilePanels {
public:
    // `applicationFolders` are where applications are installed, in search
    // order; the application panel starts in the first that exists and
    // offers all of them in its sidebar.
    explicit QtFilePanels(std::vector<std::filesystem::path> applicationFolders = {});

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
    // Whether `path` is an application bundle: a folder whose name ends in ".app".
    static bool isApplicationBundle(const QString& path);

private:
    std::vector<std::filesystem::path> m_applicationFolders;
};

} // namespace quarn
