#include "ui/QtFilePanels.h"

#include "ui/AppChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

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

void QtFilePanels::setAppChooser(Theme& theme, const Platform& platform)
{
    m_theme = &theme;
    m_platform = &platform;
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
    if (!m_theme || !m_platform)
        return std::nullopt;
    AppChooser chooser(*m_theme, *m_platform);
    chooser.setWindowModality(Qt::ApplicationModal);
    // As the file panels: asked for from the tray, nothing else is in front.
    chooser.show();
    chooser.raise();
    chooser.activateWindow();
    if (chooser.exec() != QDialog::Accepted || !chooser.chosen())
        return std::nullopt;
    return chooser.chosen()->location;
}

} // namespace quarn
