#pragma once

// Binary property lists written byte by byte, for inputs the library's own
// writer cannot make: texts holding a NUL, nesting of any depth, and one
// object referred to from many places.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn::test {

class BinaryPlist {
public:
    using Object = std::uint32_t;

    // Offsets into the file and references to objects take this many bytes
    // each; writers use the fewest that fit.
    explicit BinaryPlist(int offsetWidth = 8, int referenceWidth = 4)
        : m_offsetWidth(offsetWidth)
        , m_referenceWidth(referenceWidth)
    {
    }

    Object ascii(std::string_view text) { return add(marker(0x5, text.size()) + std::string(text)); }
    Object utf16(std::u16string_view text)
    {
        std::string object = marker(0x6, text.size());
        for (const char16_t unit : text) {
            object += char(unit >> 8);
            object += char(unit & 0xff);
        }
        return add(std::move(object));
    }
    Object data(std::string_view bytes) { return add(marker(0x4, bytes.size()) + std::string(bytes)); }
    Object array(const std::vector<Object>& items)
    {
        std::string object = marker(0xa, items.size());
        for (const Object item : items)
            object += bigEndian(item, m_referenceWidth);
        return add(std::move(object));
    }
    Object dict(const std::vector<std::pair<Object, Object>>& entries)
    {
        std::string object = marker(0xd, entries.size());
        for (const auto& entry : entries)
            object += bigEndian(entry.first, m_referenceWidth);
        for (const auto& entry : entries)
            object += bigEndian(entry.second, m_referenceWidth);
        return add(std::move(object));
    }

    // The whole file, with `top` as its top object.
    std::string bytes(Object top) const
    {
        std::string file = "bplist00";
        std::string table;
        for (const auto& object : m_objects) {
            table += bigEndian(file.size(), m_offsetWidth);
            file += object;
        }
        const std::size_t tableOffset = file.size();
        file += table;
        file += std::string(6, '\0') + char(m_offsetWidth) + char(m_referenceWidth);
        file += bigEndian(m_objects.size(), 8) + bigEndian(top, 8) + bigEndian(tableOffset, 8);
        return file;
    }

private:
    static std::string bigEndian(std::uint64_t value, int width)
    {
        if (width < 8 && value >> (8 * width) != 0)
            throw std::length_error("a number wider than its place in the file");
        std::string out;
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            out += char((value >> shift) & 0xff);
        return out;
    }
    // A type and count: in the marker's low half when it fits, else as a
    // 4-byte integer object after it.
    static std::string marker(unsigned type, std::size_t count)
    {
        if (count < 15)
            return std::string(1, char((type << 4) | count));
        return std::string(1, char((type << 4) | 0xf)) + char(0x12) + bigEndian(count, 4);
    }
    Object add(std::string object)
    {
        m_objects.push_back(std::move(object));
        return Object(m_objects.size() - 1);
    }

    int m_offsetWidth;
    int m_referenceWidth;
    std::vector<std::string> m_objects;
};

} // namespace quarn::test
