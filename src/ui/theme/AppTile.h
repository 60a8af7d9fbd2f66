#pragma once

// The square that stands for an app (AppTile): the app's icon, a grey tile
// with "*" for any app or "…" for the fallback, or a dashed outline for an
// app that is not installed. QNAppLabel puts the app's name beside it,
// cut short with an ellipsis where there is no room for all of it.

#include "ui/theme/Animated.h"
#include "ui/theme/KeptPicture.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
class QNElidedText;
class Theme;
struct Platform;

// What a tile shows for an identifier, looked up afresh on every call.
struct AppTileContent {
    enum class Kind { anyApp, everythingElse, missing, app };

    Kind kind = Kind::missing;
    std::string location{}; // app: the bundle

    static AppTileContent of(const Platform& platform, const std::string& id);

    // The mark on the grey tile: "*" or "…"; empty for the others.
    QString mark() const;

    bool operator==(const AppTileContent&) const = default;
};

class AppTile : public QWidget {
    Q_OBJECT

public:
    // The identifier the flow chart and the inspector show the fallback
    // under, as if it were an app; no real app has it.
    static const std::string everythingElse;

    // One picture being drawn: during a change of identifier the old one
    // shrinks and fades out while the new one grows and fades in.
    struct Layer {
        std::string id;
        double scale = 1.0;
        double opacity = 1.0;
        bool operator==(const Layer&) const = default;
    };

    // The tile redraws whenever the model announces a change, and looks the
    // app up afresh with the model's platform; it reads no state of the
    // model. At rest it draws a picture of itself, made again when what it
    // shows, its scale, the theme or the installed apps change. Theme and
    // model must outlive it.
    AppTile(Theme& theme, AppModel& model, std::string id, double size, QWidget* parent = nullptr);

    const std::string& id() const { return m_id; }
    // On screen, the new picture springs in and the old one out.
    void setId(std::string id);
    double side() const { return m_size; }

    AppTileContent content() const;
    // What is drawn at this moment, back to front.
    std::vector<Layer> layers() const;

    static double cornerRadius(double size) { return 0.25 * size; }
    static double markFontSize(double size) { return 0.46 * size; }
    // Icons are drawn larger than the tile: their pictures carry a margin.
    static double iconSide(double size) { return 1.18 * size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintContent(QPainter& painter, const AppTileContent& content) const;

    Theme& m_theme;
    const Platform& m_platform;
    std::string m_id;
    std::optional<std::string> m_leaving;
    double m_size;
    Animated m_arrival;
    // The tile at rest as last drawn, and what it showed.
    KeptPicture m_picture;
    AppTileContent m_pictured;
};

// A tile and the app's name beside it: the given name, else the app's own
// ("Any app" for any app, the identifier itself for an app not installed).
// The name takes the font and colour of its surroundings.
class QNAppLabel : public QWidget {
    Q_OBJECT

public:
    // Follows the model's changes as the tile does.
    QNAppLabel(Theme& theme, AppModel& model, std::string id, std::optional<QString> name, double size,
        QWidget* parent = nullptr);

    const std::string& id() const { return m_tile->id(); }
    void setId(std::string id);
    void setName(std::optional<QString> name);

    // The whole name, and as much of it as fits now.
    QString text() const;
    QString shownText() const;
    AppTile* tile() const { return m_tile; }

private:
    void refresh();

    const Platform& m_platform;
    std::optional<QString> m_name;
    AppTile* m_tile;
    QNElidedText* m_text;
};

} // namespace quarn
