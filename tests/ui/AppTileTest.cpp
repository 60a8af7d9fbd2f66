#include "ui/theme/AppTile.h"
#include "app/AppModel.h"
#include "support/FakeSystem.h"
#include "support/ModelHarness.h"
#include "support/TempDir.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/theme/AppIcons.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Kind = AppTileContent::Kind;

void writePng(const fs::path& path, QColor colour)
{
    fs::create_directories(path.parent_path());
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

void writeSvg(const fs::path& path, const std::string& colour)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'>"
                           "<rect width='32' height='32' fill='"
                        << colour << "'/></svg>";
}

// The widget drawn on a transparent image: only what it paints itself.
QImage drawn(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class AppTileTest : public test::WidgetTest {
protected:
    // An installed app whose bundle names a red PNG as its icon, without
    // the extension.
    fs::path makeRedApp()
    {
        const fs::path bundle = harness.machine.makeApp(
            {.name = "Red", .identifier = "com.example.red", .displayName = "Red.app Browser", .iconFile = "Red"});
        writePng(bundle / "Contents/Resources/Red.png", Qt::red);
        return bundle;
    }

    test::UiTheme ui;
    test::ModelHarness harness;
    std::unique_ptr<AppModel> model = harness.makeModel();
};

TEST_F(AppTileTest, ShowsAnyAppTheFallbackAMissingAppAndAnInstalledOne)
{
    const fs::path red = makeRedApp();
    const struct {
        std::string id;
        AppTileContent content;
        QString mark;
    } cases[] = {
        {"*", {Kind::anyApp}, "*"},
        {"quarn.everything-else", {Kind::everythingElse}, "…"},
        {"com.example.gone", {Kind::missing}, ""},
        {"", {Kind::missing}, ""},
        {"com.example.red", {Kind::app, red.string()}, ""},
    };
    for (const auto& c : cases) {
        AppTile tile(ui.theme, *model, c.id, 28);
        EXPECT_EQ(tile.content(), c.content) << c.id;
        EXPECT_EQ(tile.content().mark(), c.mark) << c.id;
        EXPECT_EQ(tile.size(), QSize(28, 28)) << c.id;
    }

    // What each draws: the installed app's own icon fills the tile; the
    // missing app is only an outline; the grey tiles are filled.
    AppTile app(ui.theme, *model, "com.example.red", 28);
    EXPECT_EQ(drawn(app).pixelColor(14, 14), QColor(Qt::red));
    EXPECT_EQ(drawn(app).pixelColor(1, 14), QColor(Qt::red)) << "the icon overhangs to the tile's edge";
    AppTile missing(ui.theme, *model, "com.example.gone", 28);
    EXPECT_EQ(drawn(missing).pixelColor(14, 14).alpha(), 0);
    AppTile any(ui.theme, *model, "*", 28);
    EXPECT_EQ(drawn(any).pixelColor(14, 3).alpha(), 255);
}

// Bundles made here, with the system's own icon theme in reach.
class AppIconsTest : public test::WidgetTest {
protected:
    test::TempDir dir;
    test::FakeApps apps;
};

TEST_F(AppIconsTest, IconComesFromTheBundleElseTheGenericApplicationIcon)
{
    const auto bundle = [&](const std::string& name, std::optional<std::string> icon) {
        const std::string location = (dir.path() / (name + ".app")).string();
        apps.installed.push_back({.location = location, .identifier = "com.example." + name, .iconFile = icon});
        return fs::path(location) / "Contents/Resources";
    };
    writePng(bundle("named", "Named.png") / "Named.png", Qt::red);
    writePng(bundle("bare", "Bare") / "Bare.png", Qt::red);
    writeSvg(bundle("vector", "Vector") / "Vector.svg", "#00ff00");
    writeSvg(bundle("plain", "Plain") / "Plain", "#00ff00");
    bundle("gone", "Gone");
    bundle("none", std::nullopt);
    // An app of the desktop names the picture its entry names, whether or
    // not its bundle is made.
    const fs::path desktopPicture = dir.path() / "icons/desktop.png";
    fs::create_directories(desktopPicture.parent_path());
    writePng(desktopPicture, Qt::red);
    bundle("desktop", desktopPicture.string());
    bundle("desktopGone", (dir.path() / "icons/gone.png").string());

    const QString generic = AppIcons::genericIconFile();
    ASSERT_FALSE(generic.isEmpty()) << "the icon theme is installed";
    const struct {
        std::string name;
        QString file;
        QColor centre;
    } cases[] = {
        {"named", "named.app/Contents/Resources/Named.png", Qt::red},
        {"bare", "bare.app/Contents/Resources/Bare.png", Qt::red},
        {"vector", "vector.app/Contents/Resources/Vector.svg", Qt::green},
        {"plain", "plain.app/Contents/Resources/Plain", Qt::green},
        {"gone", generic, {}},
        {"none", generic, {}},
        {"desktop", QString::fromStdString(desktopPicture.string()), Qt::red},
        {"desktopGone", generic, {}},
    };
    for (const auto& c : cases) {
        const std::string location = (dir.path() / (c.name + ".app")).string();
        const QString file = AppIcons::iconFile(apps, location);
        const QString expected
            = c.file.startsWith('/') ? c.file : QString::fromStdString(dir.path().string()) + "/" + c.file;
        EXPECT_EQ(file, expected) << c.name;
        const QImage picture = AppIcons::image(file, 32);
        EXPECT_EQ(picture.size(), QSize(32, 32)) << c.name;
        if (c.centre.isValid())
            EXPECT_EQ(picture.pixelColor(16, 16), c.centre) << c.name;
        else
            EXPECT_GT(picture.pixelColor(16, 16).alpha(), 0) << c.name << ": the generic icon is drawn";
    }
}

TEST_F(AppIconsTest, AnAppDrawsWithTheIconItHasAfterTheAppsChange)
{
    const std::string location = (dir.path() / "Paint.app").string();
    const fs::path resources = fs::path(location) / "Contents/Resources";
    writePng(resources / "Red.png", Qt::red);
    writePng(resources / "Blue.png", Qt::blue);
    apps.installed.push_back({.location = location, .identifier = "com.example.paint", .iconFile = "Red.png"});
    const auto centre = [&] {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        AppIcons::paint(painter, apps, location, QRectF(0, 0, 32, 32));
        painter.end();
        return image.pixelColor(16, 16);
    };
    EXPECT_EQ(centre(), QColor(Qt::red));

    // The app now names another picture, and the apps say so.
    apps.installed.back().iconFile = "Blue.png";
    emit apps.installedAppsChanged();
    EXPECT_EQ(centre(), QColor(Qt::blue));

    // Without a picture of its own it falls back to the generic icon.
    apps.installed.back().iconFile = std::nullopt;
    emit apps.installedAppsChanged();
    const QColor generic = centre();
    EXPECT_NE(generic, QColor(Qt::blue));
    EXPECT_GT(generic.alpha(), 0);
}

TEST_F(AppTileTest, ChangingTheIdentifierSpringsTheNewPictureIn)
{
    makeRedApp();
    AppTile tile(ui.theme, *model, "com.example.red", 28);

    // Off screen a change shows at once.
    tile.setId("*");
    EXPECT_EQ(tile.layers(), (std::vector<AppTile::Layer>{{"*", 1.0, 1.0}}));

    tile.show();
    tile.setId("com.example.red");
    EXPECT_EQ(tile.layers(), (std::vector<AppTile::Layer>{{"*", 1.0, 1.0}, {"com.example.red", 0.6, 0.0}}));

    ui.advance(60ms);
    const auto midway = tile.layers();
    ASSERT_EQ(midway.size(), 2u);
    EXPECT_EQ(midway[0].id, "*");
    EXPECT_LT(midway[0].scale, 1.0);
    EXPECT_GT(midway[0].scale, 0.6);
    EXPECT_LT(midway[0].opacity, 1.0);
    EXPECT_GT(midway[1].scale, 0.6);
    EXPECT_GT(midway[1].opacity, 0.0);
    // One picture grows by what the other loses.
    EXPECT_NEAR(midway[0].scale + midway[1].scale, 1.6, 1e-9);
    EXPECT_NEAR(midway[0].opacity + midway[1].opacity, 1.0, 1e-9);

    ui.advance(1s);
    EXPECT_EQ(tile.layers(), (std::vector<AppTile::Layer>{{"com.example.red", 1.0, 1.0}}));

    // The same identifier again changes nothing.
    tile.setId("com.example.red");
    EXPECT_EQ(tile.layers().size(), 1u);
}

TEST_F(AppTileTest, DrawsTheAppsNewIconOnceTheAppsChange)
{
    const fs::path red = makeRedApp();
    AppTile tile(ui.theme, *model, "com.example.red", 28);
    EXPECT_EQ(drawn(tile).pixelColor(14, 14), QColor(Qt::red));

    writePng(red / "Contents/Resources/Red.png", Qt::blue);
    emit harness.apps.installedAppsChanged();
    EXPECT_EQ(drawn(tile).pixelColor(14, 14), QColor(Qt::blue));
}

TEST_F(AppTileTest, RedrawsWhenTheModelChanges)
{
    AppTile tile(ui.theme, *model, "com.example.later", 20);
    tile.show();
    int paints = 0;
    struct Counter : QObject {
        int& count;
        explicit Counter(int& c)
            : count(c)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } counter(paints);
    tile.installEventFilter(&counter);
    QCoreApplication::processEvents();
    paints = 0;

    emit model->changed();
    QCoreApplication::processEvents();
    EXPECT_GE(paints, 1);
}

TEST_F(AppTileTest, AppLabelNamesTheAppOrFallsBack)
{
    makeRedApp();
    const struct {
        std::string id;
        std::optional<QString> name;
        QString shown;
    } cases[] = {
        {"*", std::nullopt, "Any app"},
        {"com.example.gone", std::nullopt, "com.example.gone"},
        {"com.example.red", std::nullopt, "Red Browser"},
        {"com.example.red", "Everything else", "Everything else"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QNAppLabel(ui.theme, *model, c.id, c.name, 20).text(), c.shown) << c.id;

    // An app installed later is named once the model announces a change.
    QNAppLabel later(ui.theme, *model, "com.example.later", std::nullopt, 16);
    harness.machine.makeApp({.name = "Later", .identifier = "com.example.later"});
    EXPECT_EQ(later.text(), "com.example.later");
    emit model->changed();
    EXPECT_EQ(later.text(), "Later");
    EXPECT_EQ(later.tile()->content().kind, Kind::app);
}

} // namespace
} // namespace quarn
