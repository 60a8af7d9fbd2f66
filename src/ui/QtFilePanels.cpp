#include "ui/QtFilePanels.h"

#include "ui/AppChooser.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

#include <cmath>
#include <functional>

namespace quarn {

// A file dialog that looks at the selection before it closes: `check` may
// change the selection and says whether the dialog may close with it.
class QtFilePanels::CheckedFileDialog : public QFileDialog {
public:
    explicit CheckedFileDialog(QWidget* parent)
        : QFileDialog(parent)
    {
    }

    std::function<bool(CheckedFileDialog&)> check;

    void accept() override
    {
        if (!check || check(*this))
            QFileDialog::accept();
    }
};

namespace {

int points(double value)
{
    return static_cast<int>(std::lround(value));
}

// Room for the sidebar and the four columns of the file list.
constexpr double panelWidth = 780.0;
constexpr double panelHeight = 500.0;

} // namespace

void QtFilePanels::prepare(CheckedFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(startFolder());
    if (m_theme) {
        dialog.setPalette(panelPalette(*m_theme));
        QObject::connect(
            m_theme, &Theme::changed, &dialog, [this, &dialog] { dialog.setPalette(panelPalette(*m_theme)); });
    }
    // The names take what the other columns leave of the list.
    if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    dialog.resize(points(panelWidth), points(panelHeight));
}

std::optional<std::string> QtFilePanels::run(CheckedFileDialog& dialog)
{
    // The program has no window in front when a panel is asked for from the
    // tray, so the dialog itself comes forward.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    const int result = dialog.exec();
    const QStringList files = dialog.selectedFiles();
    if (result != QDialog::Accepted || files.size() != 1 || files.front().isEmpty())
        return std::nullopt;
    m_lastFolder = QFileInfo(files.front()).absolutePath();
    return QFile::encodeName(files.front()).toStdString();
}

QPalette QtFilePanels::panelPalette(const Theme& theme)
{
    QPalette palette = QApplication::palette();
    const QColor ink = theme.color(Theme::ink);
    const QColor faint = theme.color(Theme::tertiary);
    const QColor accent = theme.color(theme.accentColors().base);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, theme.color(Theme::page));
        palette.setColor(group, QPalette::Base, theme.color(Theme::card));
        palette.setColor(group, QPalette::AlternateBase, theme.color(Theme::well));
        palette.setColor(group, QPalette::Button, theme.color(Theme::control));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, disabled ? faint : ink);
        palette.setColor(group, QPalette::PlaceholderText, faint);
        palette.setColor(group, QPalette::BrightText, theme.color(Theme::white));
        palette.setColor(group, QPalette::Highlight, disabled ? theme.color(Theme::selection) : accent);
        palette.setColor(group, QPalette::HighlightedText, disabled ? faint : theme.color(Theme::white));
        palette.setColor(group, QPalette::Link, accent);
        // Frames, bevels and the lines between the list's columns.
        palette.setColor(group, QPalette::Light, theme.color(Theme::controlHover));
        palette.setColor(group, QPalette::Midlight, theme.color(Theme::borderSoft));
        palette.setColor(group, QPalette::Mid, theme.color(Theme::border));
        palette.setColor(group, QPalette::Dark, theme.color(Theme::border));
        palette.setColor(group, QPalette::Shadow, theme.color(Theme::backdrop));
    }
    return palette;
}

QWidget* QtFilePanels::ownerWindow()
{
    // Tool windows (the picker, the tray window) go away on their own; the
    // tray's icon is a window only to the tray.
    const auto canOwn = [](QWidget* window) {
        return window && window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen)
            && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog)
            && !window->inherits("QSystemTrayIconSys");
    };
    if (QWidget* active = QApplication::activeWindow(); canOwn(active))
        return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (canOwn(window))
            return window;
    }
    return nullptr;
}

QString QtFilePanels::startFolder() const
{
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    return QDir::homePath();
}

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
    CheckedFileDialog dialog(ownerWindow());
    prepare(dialog);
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
    CheckedFileDialog dialog(ownerWindow());
    prepare(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter(extensions));
    return run(dialog);
}

std::optional<std::string> QtFilePanels::chooseApplication()
{
    if (!m_theme || !m_platform)
        return std::nullopt;
    AppChooser chooser(*m_theme, *m_platform, ownerWindow());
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
