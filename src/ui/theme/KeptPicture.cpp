#include "ui/theme/KeptPicture.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace quarn {

qreal deviceScale(const QPainter& painter)
{
    const QTransform device = painter.deviceTransform();
    return std::max(std::hypot(device.m11(), device.m12()), 1.0);
}

void KeptPicture::draw(QPainter& painter, QSize size, const std::function<void(QPainter&)>& paint)
{
    const qreal scale = deviceScale(painter);
    if (m_image.isNull() || m_image.devicePixelRatio() != scale || m_image.size() != size * scale) {
        m_image = QImage(size * scale, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(scale);
        m_image.fill(Qt::transparent);
        QPainter picture(&m_image);
        picture.setRenderHint(QPainter::Antialiasing);
        paint(picture);
    }
    painter.drawImage(QPointF(0, 0), m_image);
}

} // namespace quarn
