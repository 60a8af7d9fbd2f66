#include "support/FakeTray.h"

#include <xcb/xcb.h>

namespace quarn::test {

namespace {

// The pixel of a colour in the 24-bit true-colour visual of the test's X
// server.
std::uint32_t pixelOf(const QColor& color)
{
    return color.rgb() & 0xFFFFFF;
}

} // namespace

FakeTray::FakeTray(const std::string& display, const QRect& panel, const QColor& background)
    : m_x(display)
    , m_panelGeometry(panel)
{
    if (!m_x.isConnected())
        return;

    m_panel = xcb_generate_id(m_x.get());
    // Unmanaged, as panels keep their place.
    const std::uint32_t values[] = {pixelOf(background), 1};
    xcb_create_window(m_x.get(), XCB_COPY_FROM_PARENT, m_panel, m_x.root(), int16_t(panel.x()), int16_t(panel.y()),
        uint16_t(panel.width()), uint16_t(panel.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(m_x.get(), m_panel);
    m_x.sync();
}

void FakeTray::start()
{
    stop();
    m_tray = m_x.takeSelection("_NET_SYSTEM_TRAY_S0");
}

void FakeTray::stop()
{
    if (m_tray == 0)
        return;
    xcb_destroy_window(m_x.get(), m_tray);
    m_tray = 0;
    m_x.sync();
}

void FakeTray::setColors(const std::optional<QColor>& foreground)
{
    const std::uint32_t property = m_x.atom("_NET_SYSTEM_TRAY_COLORS");
    if (!foreground) {
        xcb_delete_property(m_x.get(), m_tray, property);
    } else {
        // Foreground, error, warning and success, 16 bits a channel.
        std::uint32_t values[12] = {};
        for (int i = 0; i < 4; ++i) {
            values[i * 3] = std::uint32_t(foreground->red()) * 257;
            values[i * 3 + 1] = std::uint32_t(foreground->green()) * 257;
            values[i * 3 + 2] = std::uint32_t(foreground->blue()) * 257;
        }
        xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, m_tray, property, XCB_ATOM_CARDINAL, 32, 12, values);
    }
    m_x.sync();
}

void FakeTray::paint(const QColor& background, const QRect& mark, const QColor& markColor)
{
    const std::uint32_t pixel = pixelOf(background);
    xcb_change_window_attributes(m_x.get(), m_panel, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(m_x.get(), 0, m_panel, 0, 0, 0, 0);
    if (!mark.isEmpty()) {
        const xcb_gcontext_t gc = xcb_generate_id(m_x.get());
        const std::uint32_t foreground = pixelOf(markColor);
        xcb_create_gc(m_x.get(), gc, m_panel, XCB_GC_FOREGROUND, &foreground);
        const QRect inPanel = mark.translated(-m_panelGeometry.topLeft());
        const xcb_rectangle_t rectangle{
            int16_t(inPanel.x()), int16_t(inPanel.y()), uint16_t(inPanel.width()), uint16_t(inPanel.height())};
        xcb_poly_fill_rectangle(m_x.get(), m_panel, gc, 1, &rectangle);
        xcb_free_gc(m_x.get(), gc);
    }
    m_x.sync();
}

} // namespace quarn::test
