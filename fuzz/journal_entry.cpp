// One line of the journal (quarn-log.jsonl) as any text.

#include "core/LogEntry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto entry = quarn::LogEntry::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (entry)
        static_cast<void>(entry->encode());
    return 0;
}
