// What a mimeapps.list of 300,000 short lines costs a lookup of the default
// browser, against the file's plain reading: `read` (the whole file read
// into memory), `short_lines` (read as the desktop's lists are, without
// the lines no tool writes), `lookup` (that reading, keeping only the
// file's lines for URL schemes, and the lookups of one default: the http
// and https defaults and the added and removed associations), and
// `lookup_again` (the same lookups of a file read before and unchanged
// since, as the program's later questions find it). `ns_per_line` is the
// time of one pass over the file shared among its lines.

#include "platform/FileIO.h"
#include "platform/linux/xdg/MimeAppsCache.h"
#include "platform/linux/xdg/MimeAppsList.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace quarn;
namespace fs = std::filesystem;

constexpr int lineCount = 300'000;

const fs::path& listFile()
{
    static const fs::path file = [] {
        const fs::path path = fs::temp_directory_path() / ("quarn-mimeapps-bench-" + std::to_string(::getpid()));
        std::ofstream out(path);
        out << "[Default Applications]\n";
        for (int i = 0; i < lineCount; ++i)
            out << "text/x-" << i << "=a" << i << ".desktop;\n";
        out << "x-scheme-handler/http=app.quarn.Quarn.desktop\nx-scheme-handler/https=app.quarn.Quarn.desktop\n";
        std::atexit([] {
            std::error_code ignored;
            fs::remove(fs::temp_directory_path() / ("quarn-mimeapps-bench-" + std::to_string(::getpid())), ignored);
        });
        return path;
    }();
    return file;
}

void perLine(benchmark::State& state)
{
    state.counters["ns_per_line"] = benchmark::Counter(
        double(lineCount) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Read(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FileIO::readStream(listFile()));
    perLine(state);
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

void BM_ShortLines(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FileIO::readShortLines(listFile(), MimeAppsList::longestLine));
    perLine(state);
}
BENCHMARK(BM_ShortLines)->Unit(benchmark::kMillisecond);

void lookUp(const MimeAppsList::Values& values)
{
    for (const char* type : {"x-scheme-handler/http", "x-scheme-handler/https"}) {
        benchmark::DoNotOptimize(values.listed(MimeAppsList::defaultApplications, type));
        benchmark::DoNotOptimize(values.listed(MimeAppsList::addedAssociations, type));
        benchmark::DoNotOptimize(values.listed(MimeAppsList::removedAssociations, type));
    }
}

void BM_Lookup(benchmark::State& state)
{
    for (auto _ : state) {
        auto text = FileIO::readShortLines(listFile(), MimeAppsList::longestLine, [](std::string_view line) {
            return MimeAppsList::isHeaderOrKeyFrom(line, MimeAppsCache::schemeTypes);
        });
        lookUp(MimeAppsList::Values(std::move(*text)));
    }
    perLine(state);
}
BENCHMARK(BM_Lookup)->Unit(benchmark::kMillisecond);

void BM_LookupAgain(benchmark::State& state)
{
    // Written long enough ago to be kept once read.
    fs::last_write_time(listFile(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    lookUp(*MimeAppsCache::schemeValues(listFile()));
    for (auto _ : state)
        lookUp(*MimeAppsCache::schemeValues(listFile()));
    perLine(state);
}
BENCHMARK(BM_LookupAgain)->Unit(benchmark::kMicrosecond);

} // namespace
