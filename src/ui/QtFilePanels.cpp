#include "ui/QtFilePanels.h"

#include "platform/FileIO.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <functional>

namespace quarn {
namespace {

// A file dialog that looks at the selection before it closes: `check` may
// change the selection and says whether the dialog may close with it.
class CheckedFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    std::function<bool(CheckedFileDialog&)> check;

    void accept() override
    {
        if (!check || check(*this))
            QFileDialog::accept();
    }
};

std::optional<std::string> run(CheckedFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    // The program has no window in front when a panel is asked for from the
    // tray, so the dialog itself comes forward.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.size() != 1 || files.front().isEmpty())
        return std::nullopt;
    return QFile::encodeName(files.front()).toStdString();
}

} // namespace

QtFilePanels::QtFilePanels(std::vector<std::filesystem::path> applicationFolders)
    : m_applicationFolders(std::move(applicationFolders))
{
}

QString QtFilePanels::nameFilter(const std::vector<std::string>& extensions)
{
    if (extensions.empty())
        return QStringLiteral("All files (*)");
    QStringList names;
    QStringList patterns;
    for (const auto& extension : extensions) {
        const QString text = QString::fromStdString(extension);
        names << text.toUpper();
        patterns << QStringLiteral("*.") + text;
    }
    return names.join(QStringLiteral(", ")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString QtFilePanels::withAllowedExtension(const QString& path, const std::vector<std::string>& extensions)
{
    if (extensions.empty())
        return path;
    const QString name = QFileInfo(path).fileName();
    for (const auto& extension : extensions) {
        const QString suffix = QLatin1Char('.') + QString::fromStdString(extension);
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            return path;
    }
    return path + QLatin1Char('.') + QString::fromStdString(extensions.front());
}

bool QtFilePanels::isApplicationBundle(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.fileName().size() > 4 && info.fileName().endsWith(QStringLiteral(".app"));
}

std::optional<std::string> QtFilePanels::chooseSaveLocation(
    const std::string& name, const std::vector<std::string>& extensions)
{
    CheckedFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter(extensions));
    dialog.selectFile(QString::fromStdString(name));
    // A name typed without an allowed extension gets one before the dialog
    // asks about replacing a file, so it asks about the file really written.
    dialog.check = [&extensions](CheckedFileDialog& self) {
        const QStringList files = self.selectedFiles();
        if (files.size() == 1) {
            const QString fixed = withAllowedExtension(files.front(), extensions);
            if (fixed != files.front()) {
                // The dialog leaves the name field as it is while it has the
                // focus, as it has when Return was pressed there.
                QWidget* focused = QApplication::focusWidget();
                if (focused && self.isAncestorOf(focused))
                    focused->clearFocus();
                else
                    focused = nullptr;
                self.selectFile(fixed);
                if (focused)
                    focused->setFocus();
            }
        }
        return true;
    };
    return run(dialog);
}

std::optional<std::string> QtFilePanels::chooseFile(const std::vector<std::string>& extensions)
{
    CheckedFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter(extensions));
    return run(dialog);
}

std::optional<std::string> QtFilePanels::chooseApplication()
{
    CheckedFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Bundles are folders: the dialog lists folders only and takes one.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QList<QUrl> places;
    for (const auto& folder : m_applicationFolders) {
        const QString path = FileIO::qPath(folder);
        if (!QFileInfo(path).isDir())
            continue;
        if (places.isEmpty())
            dialog.setDirectory(path);
        places << QUrl::fromLocalFile(path);
    }
    if (!places.isEmpty())
        dialog.setSidebarUrls(places);
    // Choosing a plain folder opens it, as in any file dialog; only an
    // application closes the panel.
    dialog.check = [](CheckedFileDialog& self) {
        const QStringList files = self.selectedFiles();
        if (files.size() != 1)
            return false;
        if (isApplicationBundle(files.front()))
            return true;
        if (QFileInfo(files.front()).isDir())
            self.setDirectory(files.front());
        return false;
    };
    return run(dialog);
}

} // namespace quarn
