#include "ui/theme/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace quarn::Fonts {

namespace {

constexpr double pointsPerInch = 72.0;
constexpr double usualDotsPerInch = 96.0;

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
    double dotsPerInch = usualDotsPerInch;
    if (qGuiApp && QGuiApplication::primaryScreen())
        dotsPerInch = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    font.setPointSizeF(size * pointsPerInch / dotsPerInch);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace quarn::Fonts
