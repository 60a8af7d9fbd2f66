#include "platform/Online.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

// Defined where the services are linked in (tests, tools); the program
// itself leaves it undefined and loads the module.
extern "C" const quarn::Online::Services* quarn_online_services() __attribute__((weak));

namespace quarn::Online {

Expected<const Services*, std::string> load(const fs::path& file)
{
    // Local: the module's copies of the libraries' symbols stay its own.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        return unexpected(std::string(error ? error : "can't load " + file.string()));
    }
    // Never closed: sessions and Qt objects of the module live on.
    using Entry = const Services* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, entryPoint));
    const Services* found = entry ? entry() : nullptr;
    if (!found || found->size != sizeof(Services))
        return unexpected(file.string() + " isn’t this build’s module");
    return found;
}

fs::path moduleFile()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return program.parent_path().parent_path() / "PlugIns" / moduleName;
}

Expected<const Services*, std::string> services()
{
    if (quarn_online_services)
        return quarn_online_services();
    static std::mutex mutex;
    static const Services* loaded = nullptr;
    const std::lock_guard lock(mutex);
    if (loaded)
        return loaded;
    auto result = load(moduleFile());
    if (result)
        loaded = *result;
    return result;
}

} // namespace quarn::Online
