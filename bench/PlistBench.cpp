// What the largest property lists within the reading bounds cost: the
// settings store made from such a file (read, checked, converted), and an
// app's Info.plist read as a bundle. Each shape is grown to the largest
// size the bounds still let through. peakMB is how much more memory the
// process held at its peak while the file was read, over what it held
// before.

#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/files/PlistDefaults.h"
#include "support/BinaryPlist.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quarn;
using test::BinaryPlist;

std::string xmlPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>CFBundleIdentifier</key><string>com.example.large</string>\n"
        + body + "</dict>\n</plist>\n";
}

std::string repeated(std::string_view text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string binaryPlist(BinaryPlist& plist, BinaryPlist::Object value)
{
    return plist.bytes(
        plist.dict({{plist.ascii("CFBundleIdentifier"), plist.ascii("com.example.large")}, {plist.ascii("a"), value}}));
}

// Each shape's file for a size `n`; larger `n`, larger file.
const std::vector<std::pair<const char*, std::function<std::string(std::size_t)>>> shapes{
    {"xmlKeys",
        [](std::size_t n) {
            std::string body = "<key>a</key><dict>\n";
            for (std::size_t i = 0; i < n; ++i)
                body += "<key>profileFailed:" + std::to_string(i) + "</key><real>1767225600.5</real>\n";
            return xmlPlist(body + "</dict>\n");
        }},
    {"xmlArray",
        [](std::size_t n) {
            return xmlPlist("<key>a</key><array>" + repeated("<integer>1</integer>", n) + "</array>");
        }},
    {"xmlText", [](std::size_t n) { return xmlPlist("<key>a</key><string>" + std::string(n, 'x') + "</string>"); }},
    {"xmlEscapes",
        [](std::size_t n) {
            // Each escape moves what follows it in its text: the longest text after the most escapes.
            return xmlPlist("<key>a</key><string>" + repeated("&amp;", n)
                + std::string(BundleFiles::maxPlistSize - 5 * n - 200, 'x') + "</string>");
        }},
    {"xmlCommentedText",
        [](std::size_t n) { return xmlPlist("<key>a</key><string>" + repeated("x<!---->", n) + "</string>"); }},
    {"xmlData", [](std::size_t n) { return xmlPlist("<key>a</key><data>" + repeated("AAAA", n) + "</data>"); }},
    {"xmlDeep",
        [](std::size_t n) { return xmlPlist("<key>a</key>" + repeated("<array>", n) + repeated("</array>", n)); }},
    {"binaryKeys",
        [](std::size_t n) {
            BinaryPlist plist;
            std::vector<std::pair<BinaryPlist::Object, BinaryPlist::Object>> entries;
            const auto value = plist.ascii("value");
            for (std::size_t i = 0; i < n; ++i)
                entries.push_back({plist.ascii("key" + std::to_string(i)), value});
            return binaryPlist(plist, plist.dict(entries));
        }},
    {"binaryDoubling",
        [](std::size_t n) {
            BinaryPlist plist;
            const auto left = plist.ascii("l");
            const auto right = plist.ascii("r");
            auto doubled = plist.dict({});
            for (std::size_t i = 0; i < n; ++i)
                doubled = plist.dict({{left, doubled}, {right, doubled}});
            return binaryPlist(plist, doubled);
        }},
    {"binarySharedText",
        [](std::size_t n) {
            BinaryPlist plist;
            const auto text = plist.utf16(std::u16string(1000, u'\u00e9'));
            return binaryPlist(plist, plist.array(std::vector<BinaryPlist::Object>(n, text)));
        }},
    {"binarySharedData",
        [](std::size_t n) {
            BinaryPlist plist;
            const auto data = plist.data(std::string(n, '\x01'));
            return binaryPlist(plist, plist.array({data, data}));
        }},
};

// The largest `n` whose file the bounds let through.
std::string largestWithinBounds(const std::function<std::string(std::size_t)>& make)
{
    std::size_t low = 1;
    std::size_t high = 1;
    while (BundleFiles::withinPlistBounds(make(high * 2)))
        high *= 2;
    high *= 2;
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        (BundleFiles::withinPlistBounds(make(middle)) ? low : high) = middle;
    }
    return make(low);
}

std::filesystem::path freshFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "plist-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The memory the process gained at its peak since resetPeak(), in MB.
long residentKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field))
            return std::atol(line.c_str() + std::strlen(field));
    }
    return 0;
}

long resetPeak()
{
    // Memory freed earlier would be taken again without the process growing.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentKilobytes("VmRSS:");
}

double peakMegabytesSince(long baseline)
{
    return double(residentKilobytes("VmHWM:") - baseline) / 1024;
}

void readSettings(benchmark::State& state, const std::string& bytes)
{
    const auto home = freshFolder();
    writeFile(home / PlistDefaults::fileName, bytes);
    const long baseline = resetPeak();
    for (auto _ : state) {
        PlistDefaults defaults(home / PlistDefaults::fileName);
        if (!defaults.object("a"))
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(defaults);
    }
    state.counters["peakMB"] = peakMegabytesSince(baseline);
    state.counters["bytes"] = double(bytes.size());
    std::filesystem::remove_all(home);
}

void readInfoPlist(benchmark::State& state, const std::string& bytes)
{
    const auto folder = freshFolder();
    writeFile(folder / "Large.app" / "Contents" / "Info.plist", bytes);
    const long baseline = resetPeak();
    for (auto _ : state) {
        const auto bundle = BundleFiles::read(folder / "Large.app");
        if (!bundle)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(bundle);
    }
    state.counters["peakMB"] = peakMegabytesSince(baseline);
    state.counters["bytes"] = double(bytes.size());
    std::filesystem::remove_all(folder);
}

// Every change saves the whole store: what that costs once such a file was read.
void saveSettings(benchmark::State& state, const std::string& bytes)
{
    const auto home = freshFolder();
    writeFile(home / PlistDefaults::fileName, bytes);
    PlistDefaults defaults(home / PlistDefaults::fileName);
    const long baseline = resetPeak();
    std::int64_t count = 0;
    for (auto _ : state)
        defaults.set("count", ++count);
    state.counters["peakMB"] = peakMegabytesSince(baseline);
    std::filesystem::remove_all(home);
}

// Each shape's largest file, made when first asked for.
const std::string& largest(const char* name)
{
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found == made.end()) {
        for (const auto& [shape, make] : shapes) {
            if (name == std::string_view(shape))
                found = made.emplace(name, largestWithinBounds(make)).first;
        }
    }
    return found->second;
}

const bool registered = [] {
    for (const auto& shape : shapes) {
        const char* name = shape.first;
        const auto run = [name](auto measure) {
            return [name, measure](benchmark::State& state) { measure(state, largest(name)); };
        };
        benchmark::RegisterBenchmark((std::string("ReadSettings/") + name).c_str(), run(readSettings))
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark((std::string("ReadInfoPlist/") + name).c_str(), run(readInfoPlist))
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark((std::string("SaveSettings/") + name).c_str(), run(saveSettings))
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }
    return true;
}();

} // namespace
