// The settings file (preferences.plist) as any bytes: read whole when it
// lies within the property-list bounds, else an entry at a time.

#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/files/PlistDefaults.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The entries found lie in the bytes, each from its key on.
    if (const auto entries = quarn::BundleFiles::plistDictionaryEntries(bytes)) {
        for (const auto entry : *entries) {
            if (entry.data() < bytes.data() || entry.data() + entry.size() > bytes.data() + bytes.size()
                || !entry.starts_with("<key"))
                __builtin_trap();
        }
    }

    static const fs::path folder = [] {
        char name[] = "/tmp/quarn-fuzz-preferences-XXXXXX";
        return fs::path(::mkdtemp(name));
    }();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        fs::remove_all(entry.path(), error);
    const fs::path file = folder / quarn::PlistDefaults::fileName;
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(size));
    quarn::PlistDefaults defaults(file);
    static_cast<void>(defaults.object("onboarded"));
    return 0;
}
