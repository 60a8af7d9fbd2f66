#include "ui/theme/AppIcons.h"

#include "platform/Apps.h"
#include "ui/theme/KeptPicture.h"
#include "ui/theme/Symbols.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <optional>
#include <unordered_map>

namespace quarn::AppIcons {

namespace {

bool isSvg(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("svg") || suffix == QLatin1String("svgz");
}

// The picture fitted into a square, keeping its proportions.
QRectF fitted(QSizeF picture, int pixels)
{
    if (picture.isEmpty())
        return QRectF(0, 0, pixels, pixels);
    const QSizeF scaled = picture.scaled(QSizeF(pixels, pixels), Qt::KeepAspectRatio);
    return QRectF((pixels - scaled.width()) / 2.0, (pixels - scaled.height()) / 2.0, scaled.width(), scaled.height());
}

// The pictures read from files, by file and version: a tile drawn at a few
// sizes reads and decodes its file once, not once per size.
QHash<QString, QImage>& pictures()
{
    static QHash<QString, QImage> cache;
    return cache;
}

QImage picture(const QString& file, const QString& version)
{
    QHash<QString, QImage>& cache = pictures();
    const QString key = file + QLatin1Char('#') + version;
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QImageReader reader(file);
    const QImage read = reader.read();
    if (cache.size() > 32)
        cache.clear();
    cache.insert(key, read);
    return read;
}

QImage render(const QString& file, const QString& version, int pixels)
{
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (!isSvg(file)) {
        const QImage read = picture(file, version);
        if (!read.isNull()) {
            painter.drawImage(fitted(read.size(), pixels), read);
            return result;
        }
    }
    // Also an SVG file named without its extension.
    QSvgRenderer renderer(file);
    if (renderer.isValid())
        renderer.render(&painter, fitted(renderer.defaultSize(), pixels));
    return result;
}

} // namespace

QString bundleIconFile(const Apps& apps, const std::string& location)
{
    const auto bundle = apps.bundleAt(location);
    if (!bundle || !bundle->iconFile)
        return {};
    // An app of the desktop names its picture itself, made bundle or not.
    if (bundle->iconFile->starts_with('/')) {
        const QFileInfo file(QString::fromStdString(*bundle->iconFile));
        return file.isFile() ? file.filePath() : QString();
    }
    const QString resources = QString::fromStdString(bundle->location) + QStringLiteral("/Contents/Resources/");
    const QString name = QString::fromStdString(*bundle->iconFile);
    for (const QString& candidate : {name, name + QStringLiteral(".png"), name + QStringLiteral(".svg")}) {
        const QFileInfo file(resources + candidate);
        if (file.isFile())
            return file.filePath();
    }
    return {};
}

QString genericIconFile()
{
    for (const char* relative :
        {"512x512/mimetypes/application-x-executable.png", "48x48/mimetypes/application-x-executable.png",
            "scalable/mimetypes/application-x-executable-symbolic.svg"}) {
        if (QString file = Symbols::themeFile(QString::fromLatin1(relative)); !file.isEmpty())
            return file;
    }
    // A desktop without that theme: the program's own.
    return QStringLiteral(":/images/application.svg");
}

QString iconFile(const Apps& apps, const std::string& location)
{
    QString file = bundleIconFile(apps, location);
    return file.isEmpty() ? genericIconFile() : file;
}

namespace {

// Tiles ask on every frame of their animations; reading and scaling the file
// each time would be wasted work.
QHash<QString, QImage>& images()
{
    static QHash<QString, QImage> cache;
    return cache;
}

} // namespace

QImage image(const QString& file, int pixels)
{
    QHash<QString, QImage>& cache = images();
    const QFileInfo info(file);
    const QString version
        = QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('/') + QString::number(info.size());
    const QString key = file + QLatin1Char('@') + QString::number(pixels) + QLatin1Char('#') + version;
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QImage result = render(file, version, pixels);
    if (cache.size() > 256)
        cache.clear();
    cache.insert(key, result);
    return result;
}

namespace {

// What the apps of one index are drawn with: each bundle's icon file and
// the pictures made of it, by size. Found on an app's first paint and kept
// until the index announces a change, so that painting a tile looks up no
// bundle, file or icon theme.
struct ResolvedIcons {
    struct Icon {
        std::optional<QString> file; // empty for an app without one
        QHash<int, QImage> pictures;
    };
    QHash<QString, Icon> byLocation;
};

std::unordered_map<const Apps*, ResolvedIcons>& resolvedIcons()
{
    static std::unordered_map<const Apps*, ResolvedIcons> icons;
    return icons;
}

ResolvedIcons& resolvedFor(const Apps& apps)
{
    auto& all = resolvedIcons();
    if (auto found = all.find(&apps); found != all.end())
        return found->second;
    // Connected without a receiver: each ends with the index.
    QObject::connect(&apps, &Apps::installedAppsChanged, [key = &apps] { resolvedIcons()[key].byLocation.clear(); });
    QObject::connect(&apps, &QObject::destroyed, [key = &apps] { resolvedIcons().erase(key); });
    return all[&apps];
}

} // namespace

void forgetFiles()
{
    pictures().clear();
    pictures().squeeze();
}

void paint(QPainter& painter, const Apps& apps, const std::string& location, const QRectF& box)
{
    if (box.isEmpty())
        return;
    ResolvedIcons::Icon& icon = resolvedFor(apps).byLocation[QString::fromStdString(location)];
    if (!icon.file)
        icon.file = iconFile(apps, location);
    if (icon.file->isEmpty())
        return;
    const double scale = deviceScale(painter);
    // Rounded up to a step of 8 pixels, so that a tile growing or shrinking
    // in an animation reuses a few renderings instead of making one a frame.
    const int needed = static_cast<int>(std::ceil(std::max(box.width(), box.height()) * scale));
    const int pixels = std::max(8, (needed + 7) / 8 * 8);
    auto picture = icon.pictures.find(pixels);
    if (picture == icon.pictures.end())
        picture = icon.pictures.insert(pixels, image(*icon.file, pixels));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, *picture);
    painter.restore();
}

} // namespace quarn::AppIcons
