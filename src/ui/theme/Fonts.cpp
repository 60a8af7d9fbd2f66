#include "ui/theme/Fonts.h"

#include <QCache>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

namespace quarn::Fonts {

namespace {

constexpr double pointsPerInch = 72.0;
constexpr double usualDotsPerInch = 96.0;

// The screen's logical dots per inch, by which Qt turns points to pixels.
double dotsPerInch()
{
    if (qGuiApp && QGuiApplication::primaryScreen())
        return QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    return usualDotsPerInch;
}

// The texts measured lately, by font and text, costing the characters of
// their keys: some hundreds of short lines, about 128 KiB at most.
QCache<QString, double>& advances()
{
    static QCache<QString, double> cache(64 * 1024);
    return cache;
}

} // namespace

QString family()
{
    // Installed fonts do not change under a running program often enough to
    // look again on every paint.
    static const QString chosen = [] {
        const QString inter = QStringLiteral("Inter");
        if (QFontDatabase::families().contains(inter))
            return inter;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return chosen;
}

QFont system(double size, QFont::Weight weight)
{
    QFont font(family());
    font.setPointSizeF(size * pointsPerInch / dotsPerInch());
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

double advance(const QFont& font, const QString& text)
{
    // The font's key tells every property that shapes the text, and the
    // screen's dots per inch its size in pixels; a unit separator cannot
    // stand in either.
    const QString key = font.key() + QChar(0x1f) + QString::number(dotsPerInch()) + QChar(0x1f) + text;
    QCache<QString, double>& cache = advances();
    if (const double* kept = cache.object(key))
        return *kept;
    const double measured = QFontMetricsF(font).horizontalAdvance(text);
    cache.insert(key, new double(measured), key.size());
    return measured;
}

QString elided(const QFont& font, const QString& text, double width)
{
    if (advance(font, text) <= width)
        return text;
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

} // namespace quarn::Fonts
