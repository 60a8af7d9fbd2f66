/*
 * Decodes the XSETTINGS property and keeps its text settings current. An X11ManagerSelection
 * follows the owner of _XSETTINGS_S<screen> and its _XSETTINGS_SETTINGS property. Each owner
 * change or property change rereads that property as bytes, parse walks them with Reader, and
 * changed is emitted only when the resulting map differs from the one held. Reader checks every
 * read against the end of the data, so a cut-short property yields no settings instead of a
 * partial read.
 */
#include "platform/linux/x11/X11Settings.h"

#include "platform/linux/x11/X11.h"
#include "platform/linux/x11/X11ManagerSelection.h"

#include <string>

namespace quarn {

namespace {

// The type bytes of the XSETTINGS layout; any other value ends the parse.
enum SettingType : std::uint8_t { integerSetting = 0, textSetting = 1, colorSetting = 2 };

// Reads the property's values in the byte order it says it was written in,
// never past its end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data)
        : m_data(data)
    {
    }

    bool setOrder()
    {
        // The first byte is the byte order, 0 for least significant first and 1 for most; it and
        // three unused bytes are skipped. Empty data or another value is rejected.
        if (m_data.empty() || m_data[0] > 1)
            return false;
        m_mostSignificantFirst = m_data[0] == 1;
        return skip(4);
    }
    bool skip(std::size_t count)
    {
        // Written as count > size - at, which cannot overflow; m_at never passes the size, so the
        // subtraction cannot wrap.
        if (count > m_data.size() - m_at)
            return false;
        m_at += count;
        return true;
    }
    std::optional<std::uint8_t> byte()
    {
        if (m_at >= m_data.size())
            return std::nullopt;
        return m_data[m_at++];
    }
    std::optional<std::uint32_t> number(std::size_t size)
    {
        if (size > m_data.size() - m_at)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // With most significant first the two bytes 0x01 0x02 read as 0x0102, otherwise as
            // 0x0201.
            const std::size_t shift = 8 * (m_mostSignificantFirst ? size - 1 - i : i);
            value |= std::uint32_t(m_data[m_at + i]) << shift;
        }
        m_at += size;
        return value;
    }
    // `length` bytes, then the padding to the next multiple of four.
    std::optional<std::string> padded(std::size_t length)
    {
        if (length > m_data.size() - m_at)
            return std::nullopt;
        std::string value(reinterpret_cast<const char*>(m_data.data() + m_at), length);
        // A 5-byte name skips 3 more and an 8-byte one none; padding missing at the end fails the
        // read too.
        if (!skip(length) || !skip((4 - length % 4) % 4))
            return std::nullopt;
        return value;
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_at = 0;
    bool m_mostSignificantFirst = false;
};

} // namespace

// Layout: order byte, three unused, serial, count, then for each setting its type, one unused
// byte, the name's length, the padded name, the serial of its last change and a value sized by the
// type.
std::optional<X11Settings::Texts> X11Settings::parse(std::span<const std::uint8_t> data)
{
    Reader reader(data);
    if (!reader.setOrder() || !reader.number(4)) // the serial
        return std::nullopt;
    const auto count = reader.number(4);
    if (!count)
        return std::nullopt;
    Texts texts;
    for (std::uint32_t index = 0; index < *count; ++index) {
        const auto type = reader.byte();
        if (!type || !reader.skip(1))
            return std::nullopt;
        const auto nameLength = reader.number(2);
        // A length that cannot be read leaves the name none, so both fail alike.
        const auto name = nameLength ? reader.padded(*nameLength) : std::nullopt;
        if (!name || !reader.number(4)) // the serial of its last change
            return std::nullopt;
        switch (*type) {
        case integerSetting:
            if (!reader.skip(4))
                return std::nullopt;
            break;
        case colorSetting:
            if (!reader.skip(8))
                return std::nullopt;
            break;
        case textSetting: {
            const auto length = reader.number(4);
            auto value = length ? reader.padded(*length) : std::nullopt;
            if (!value)
                return std::nullopt;
            // A name given twice keeps its last value.
            texts[*name] = std::move(*value);
            break;
        }
        default:
            // Its size is unknown, so nothing after it can be found.
            return std::nullopt;
        }
    }
    return texts;
}

X11Settings::X11Settings(QObject* parent)
    : QObject(parent)
    , m_daemon(new X11ManagerSelection("_XSETTINGS_S", "_XSETTINGS_SETTINGS", this))
{
    const auto reread = [this] {
        if (readSettings())
            emit changed();
    };
    connect(m_daemon, &X11ManagerSelection::ownerChanged, this, reread);
    connect(m_daemon, &X11ManagerSelection::propertyChanged, this, reread);
    // The first read emits nothing, because nobody can be connected to changed yet.
    readSettings();
}

X11Settings::~X11Settings() = default;

bool X11Settings::isWatching() const
{
    return m_daemon->isWatching();
}

std::optional<std::string> X11Settings::text(const std::string& name) const
{
    const auto found = m_texts.find(name);
    if (found == m_texts.end())
        return std::nullopt;
    return found->second;
}

bool X11Settings::readSettings()
{
    Texts texts;
    if (m_daemon->isWatching() && m_daemon->owner() != XCB_WINDOW_NONE) {
        // A value that cannot be read says nothing: no settings.
        const auto property = m_daemon->property();
        if (const auto data = X11::bytes(m_daemon->connection().get(), m_daemon->owner(), property, property))
            texts = parse(*data).value_or(Texts{});
    }
    // Only texts are compared, so a change to integer or colour settings alone, or a rewrite with
    // the same texts, emits nothing.
    if (texts == m_texts)
        return false;
    m_texts = std::move(texts);
    return true;
}

} // namespace quarn
