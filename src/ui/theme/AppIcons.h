#pragma once

// The icon of an application bundle, as app tiles show it: the picture its
// Info.plist names under CFBundleIconFile in Contents/Resources (PNG or
// SVG), else the icon theme's generic application icon.

#include <QImage>
#include <QRectF>
#include <QString>

#include <string>

class QPainter;

namespace quarn {

class Apps;

namespace AppIcons {

// The bundle's own icon file: the name it gives, else that name with ".png"
// or ".svg" added. The empty text when it names none or the file is missing.
QString bundleIconFile(const Apps& apps, const std::string& location);

// The icon theme's picture for an application with no icon of its own, or
// the program's own where the desktop has no such theme.
QString genericIconFile();

// The file the bundle at `location` is shown with: its own, else the generic
// one.
QString iconFile(const Apps& apps, const std::string& location);

// The picture in `file` as a `pixels`-square image, transparent where the
// file cannot be read. Kept for as long as the file stays unchanged.
QImage image(const QString& file, int pixels);

// Lets go of the pictures read from icon files, kept so that a tile drawn
// at several sizes in a row reads and decodes its file once: decoded, a
// large icon is a megabyte. The pictures made of them at the sizes drawn
// stay; a file is read again when a tile first needs another size.
void forgetFiles();

// Paints the app's icon filling `box`, sharp at the painter's scale. The
// file it comes from and the pictures made of it are kept for each app until
// `apps` announces a change of the installed apps.
void paint(QPainter& painter, const Apps& apps, const std::string& location, const QRectF& box);

} // namespace AppIcons
} // namespace quarn
