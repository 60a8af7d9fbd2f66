#include "core/JsonText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <vector>

namespace quarn {
namespace {

using json = nlohmann::json;

TEST(JsonTextTest, WritesWhatTheLibraryWrites)
{
    const std::string texts[] = {
        "",
        "https://www.example.com/a?b=c&d=%20e#f",
        "say \"hi\" \\ / there",
        std::string("tab\tline\nreturn\rbell\x07 nul") + '\0' + "end\x1f\x7f",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
        "stray \xff byte, cut \xe6\x97 short, lone \x80, overlong \xc0\xaf",
        "ends cut \xf0\x9f\x98",
    };
    for (const auto& text : texts) {
        std::string written;
        JsonText::appendString(written, text);
        EXPECT_EQ(written, json(text).dump(-1, ' ', false, json::error_handler_t::replace)) << text;
    }

    std::vector<double> reals = {0.0, -0.0, 1.5, 1e20, 1.0 / 3.0, 817654321.123456, -2.5e-7, 0.001, 0.1 + 0.2, 12345.0,
        -7.0, 99999999999999.9, 1e14, std::numeric_limits<double>::max(), std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity()};
    // Times as the files hold them: seconds with a fraction of microseconds.
    for (int i = 0; i < 2000; ++i)
        reals.push_back(1765870000.0 + i * 3601.000137 + i * 1e-6);
    for (const double value : reals) {
        std::string written;
        JsonText::appendNumber(written, value);
        EXPECT_EQ(written, json(value).dump()) << value;
    }
    const std::int64_t integers[] = {0, -1, 42, std::numeric_limits<std::int64_t>::min()};
    for (const auto value : integers) {
        std::string written;
        JsonText::appendNumber(written, value);
        EXPECT_EQ(written, json(value).dump()) << value;
    }
    std::string largest;
    JsonText::appendNumber(largest, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(largest, json(std::numeric_limits<std::uint64_t>::max()).dump());
}

} // namespace
} // namespace quarn
