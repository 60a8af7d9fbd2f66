// What the largest property lists within the reading bounds cost: the
// settings store made from such a file (read, checked, converted), and an
// app's Info.plist read as a bundle. Each shape is grown to the largest
// size the bounds still let through. Run one shape at a time
// (--benchmark_filter) for its peak memory: the peakMB counter is the
// process's.

#include "platform/linux/BundleFiles.h"
#include "platform/linux/PlistDefaults.h"
#include "support/BinaryPlist.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
    return plist.bytes(plist.dict({{plist.ascii("CFBundleIdentifier"), plist.ascii("com.example.large")},
        {plist.ascii("a"), value}}));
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
        [](std::size_t n) { return xmlPlist("<key>a</key><array>" + repeated("<integer>1</integer>", n) + "</array>"); }},
    {"xmlText", [](std::size_t n) { return xmlPlist("<key>a</key><string>" + std::string(n, 'x') + "</string>"); }},
    {"xmlEntities",
        [](std::size_t n) { return xmlPlist("<key>a</key><string>" + repeated("&amp;", n) + "</string>"); }},
    {"xmlCommentedText",
        [](std::size_t n) { return xmlPlist("<key>a</key><string>" + repeated("x<!---->", n) + "</string>"); }},
    {"xmlData", [](std::size_t n) { return xmlPlist("<key>a</key><data>" + repeated("AAAA", n) + "</data>"); }},
    {"xmlDeep",
        [](std::size_t n) {
            return xmlPlist("<key>a</key>" + repeated("<array>", n) + repeated("</array>", n));
        }},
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

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void readSettings(benchmark::State& state, const std::string& bytes)
{
    const auto home = freshFolder();
    writeFile(PlistDefaults::filePath("app.quarn.Bench", home), bytes);
    for (auto _ : state) {
        PlistDefaults defaults("app.quarn.Bench", home);
        if (!defaults.object("a"))
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(defaults);
    }
    std::filesystem::remove_all(home);
    state.counters["bytes"] = double(bytes.size());
    state.counters["peakMB"] = peakMegabytes();
}

void readInfoPlist(benchmark::State& state, const std::string& bytes)
{
    const auto folder = freshFolder();
    writeFile(folder / "Large.app" / "Contents" / "Info.plist", bytes);
    for (auto _ : state) {
        const auto bundle = BundleFiles::read(folder / "Large.app");
        if (!bundle)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(bundle);
    }
    std::filesystem::remove_all(folder);
    state.counters["bytes"] = double(bytes.size());
    state.counters["peakMB"] = peakMegabytes();
}

// Every change saves the whole store: what that costs once such a file was read.
void saveSettings(benchmark::State& state, const std::string& bytes)
{
    const auto home = freshFolder();
    writeFile(PlistDefaults::filePath("app.quarn.Bench", home), bytes);
    PlistDefaults defaults("app.quarn.Bench", home);
    std::int64_t count = 0;
    for (auto _ : state)
        defaults.set("count", ++count);
    std::filesystem::remove_all(home);
    state.counters["peakMB"] = peakMegabytes();
}

const bool registered = [] {
    for (const auto& [name, make] : shapes) {
        const std::string bytes = largestWithinBounds(make);
        benchmark::RegisterBenchmark((std::string("ReadSettings/") + name).c_str(), readSettings, bytes)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark((std::string("ReadInfoPlist/") + name).c_str(), readInfoPlist, bytes)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark((std::string("SaveSettings/") + name).c_str(), saveSettings, bytes)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }
    return true;
}();

} // namespace
