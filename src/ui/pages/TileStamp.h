#pragma once

// An app tile drawn into a picture that paints itself (the previews of the
// Picker and Menu bar pages), rather than shown as a widget of its own: a
// hidden AppTile, drawn at the painter's origin for each identifier.

#include <memory>
#include <string>

class QPainter;

namespace quarn {

class AppModel;
class AppTile;
class Theme;

class TileStamp {
public:
    TileStamp(Theme& theme, AppModel& model, double size);
    ~TileStamp();

    double size() const { return m_size; }
    // The tile of `id` with its top-left corner at the painter's origin.
    void paint(QPainter& painter, const std::string& id);

private:
    double m_size;
    std::unique_ptr<AppTile> m_tile;
};

} // namespace quarn
