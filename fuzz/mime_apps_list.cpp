// A mimeapps.list (or defaults.list, mimeinfo.cache, kdeglobals) as any
// text: the values read once for many lookups agree with those read one by
// one, and a default written into the text is the one read back.

#include "platform/linux/xdg/MimeAppsList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void mustHold(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quarn;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MimeAppsList::Values values(text);
    constexpr std::string_view type = "x-scheme-handler/https";
    for (const std::string_view group : {MimeAppsList::defaultApplications, MimeAppsList::addedAssociations,
             MimeAppsList::removedAssociations, MimeAppsList::mimeCache}) {
        mustHold(values.value(group, type) == MimeAppsList::value(text, group, type));
        mustHold(values.listed(group, type) == MimeAppsList::listed(text, group, type));
    }
    mustHold(
        values.value("General", "BrowserApplication") == MimeAppsList::value(text, "General", "BrowserApplication"));

    const std::string written = MimeAppsList::withDefault(text, type, "fuzz.desktop");
    mustHold(MimeAppsList::defaults(written, type) == std::vector<std::string>{"fuzz.desktop"});
    return 0;
}
