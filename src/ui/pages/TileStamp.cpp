#include "ui/pages/TileStamp.h"

#include "ui/theme/AppTile.h"

#include <QPainter>

namespace quarn {

TileStamp::TileStamp(Theme& theme, AppModel& model, double size)
    : m_size(size)
    , m_tile(std::make_unique<AppTile>(theme, model, std::string(), size))
{
    m_tile->setAttribute(Qt::WA_DontShowOnScreen);
    m_tile->resize(m_tile->sizeHint());
}

TileStamp::~TileStamp() = default;

void TileStamp::paint(QPainter& painter, const std::string& id)
{
    // Never shown, so a new identifier takes its place at once.
    m_tile->setId(id);
    m_tile->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace quarn
