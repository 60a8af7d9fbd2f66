#include "ui/theme/Symbols.h"
#include "support/TempDir.h"
#include "support/WidgetHarness.h"
#include "ui/theme/AppIcons.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarn {
namespace {

class SymbolsTest : public test::WidgetTest { };

// Every symbol the views name.
const char* const usedNames[]
    = {"arrow.branch", "arrow.clockwise", "arrow.down", "arrow.right", "arrow.triangle.branch", "arrow.up",
        "arrow.up.right", "battery.75percent", "calendar", "checkmark", "checkmark.circle.fill", "checkmark.shield",
        "chevron.down", "chevron.right", "chevron.up.chevron.down", "circle.fill", "command", "cursorarrow",
        "exclamationmark", "exclamationmark.triangle", "exclamationmark.triangle.fill", "globe", "line.3.horizontal",
        "link", "magnifyingglass", "menubar.rectangle", "play.fill", "plus", "plus.square.on.square", "safari",
        "shield", "shuffle", "sidebar.left", "signpost.right", "slider.horizontal.3", "trash", "wifi", "xmark"};

int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

TEST_F(SymbolsTest, EveryUsedNameDrawsSomething)
{
    for (const char* name : usedNames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Symbols::isKnown(name));
        const QImage image = Symbols::pixmap(name, 13, Qt::black).toImage();
        EXPECT_GT(opaquePixels(image), 10);
    }
}

// Points a variable elsewhere for the life of the object.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value)
        : m_name(name)
        , m_was(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~EnvironmentVariable()
    {
        if (m_was)
            qputenv(m_name, *m_was);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QByteArray> m_was;
};

// The program carries its pictures: a desktop without an icon theme, or
// whose data folders hold none, changes nothing.
TEST_F(SymbolsTest, EverySymbolDrawsWithoutTheDesktopsIconTheme)
{
    const test::TempDir empty;
    const QStringList searchPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({});
    {
        const EnvironmentVariable dataDirs("XDG_DATA_DIRS", empty.path().string());
        const EnvironmentVariable dataHome("XDG_DATA_HOME", empty.path().string());
        ASSERT_TRUE(Symbols::themeFile(QStringLiteral("index.theme")).isEmpty());

        for (const Symbols::Entry& entry : Symbols::table()) {
            SCOPED_TRACE(std::string(entry.name));
            if (!entry.picture.empty()) {
                EXPECT_TRUE(QFile::exists(Symbols::pictureFile(entry.name)));
            }
            // A size no other test draws, so that nothing comes from a cache.
            const QPixmap drawn = Symbols::pixmap(entry.name, 13.5, Qt::black, QFont::Normal, 1.5);
            ASSERT_FALSE(drawn.isNull());
            EXPECT_GT(opaquePixels(drawn.toImage()), 10);
        }
        // Nor does an app without an icon of its own go blank.
        const QImage generic = AppIcons::image(AppIcons::genericIconFile(), 32);
        EXPECT_GT(generic.pixelColor(16, 16).alpha(), 0);
    }
    QIcon::setThemeSearchPaths(searchPaths);
}

TEST_F(SymbolsTest, SymbolsTakeTheColourAsked)
{
    const QColor tint(0x2A, 0x78, 0xD6);
    for (const char* name : {"checkmark", "chevron.up.chevron.down"}) {
        SCOPED_TRACE(name);
        const QImage image = Symbols::pixmap(name, 16, tint).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                if (pixel.alpha() == 255) {
                    EXPECT_EQ(pixel.rgb(), tint.rgb());
                }
            }
        }
    }
}

TEST_F(SymbolsTest, UnknownNamesDrawNothing)
{
    EXPECT_FALSE(Symbols::isKnown("no.such.symbol"));
    EXPECT_EQ(opaquePixels(Symbols::pixmap("no.such.symbol", 13, Qt::black).toImage()), 0);
}

} // namespace
} // namespace quarn
