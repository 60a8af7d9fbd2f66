#include "support/FakeXSettings.h"

#include <xcb/xcb.h>

namespace quarn::test {

namespace {

class Writer {
public:
    explicit Writer(bool mostSignificantFirst)
        : m_mostSignificantFirst(mostSignificantFirst)
    {
    }

    void number(std::uint32_t value, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t shift = 8 * (m_mostSignificantFirst ? size - 1 - i : i);
            bytes.push_back(std::uint8_t(value >> shift));
        }
    }
    void padded(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.resize(bytes.size() + (4 - text.size() % 4) % 4, 0);
    }

    std::vector<std::uint8_t> bytes;

private:
    bool m_mostSignificantFirst;
};

} // namespace

FakeXSettings::FakeXSettings(const std::string& display)
    : m_x(display)
{
}

std::vector<std::uint8_t> FakeXSettings::encode(const std::vector<Setting>& settings, bool mostSignificantFirst)
{
    Writer out(mostSignificantFirst);
    out.number(mostSignificantFirst ? 1 : 0, 1);
    out.number(0, 3);
    out.number(7, 4); // the serial
    out.number(std::uint32_t(settings.size()), 4);
    for (const Setting& setting : settings) {
        out.number(std::uint32_t(setting.value.index()), 1); // integer, string, colour
        out.number(0, 1);
        out.number(std::uint32_t(setting.name.size()), 2);
        out.padded(setting.name);
        out.number(3, 4); // the serial of its last change
        if (const auto* number = std::get_if<std::int32_t>(&setting.value)) {
            out.number(std::uint32_t(*number), 4);
        } else if (const auto* text = std::get_if<std::string>(&setting.value)) {
            out.number(std::uint32_t(text->size()), 4);
            out.padded(*text);
        } else {
            const auto& color = std::get<Color>(setting.value);
            for (const std::uint16_t channel : {color.red, color.green, color.blue, color.alpha})
                out.number(channel, 2);
        }
    }
    return out.bytes;
}

void FakeXSettings::start()
{
    stop();
    m_window = m_x.takeSelection("_XSETTINGS_S0");
}

void FakeXSettings::stop()
{
    if (m_window == 0)
        return;
    xcb_destroy_window(m_x.get(), m_window);
    m_window = 0;
    m_x.sync();
}

void FakeXSettings::publish(const std::vector<Setting>& settings)
{
    const std::uint32_t property = m_x.atom("_XSETTINGS_SETTINGS");
    const auto value = encode(settings);
    xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, m_window, property, property, 8,
        std::uint32_t(value.size()), value.data());
    m_x.sync();
}

} // namespace quarn::test
