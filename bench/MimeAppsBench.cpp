// What a mimeapps.list of 300,000 short lines costs a lookup of the default
// browser, against the file's plain reading: `read` (the whole file read
// into memory), `short_lines` (read as the desktop's lists are, without
// the lines no tool writes) and `lookup` (that reading, then the file's
// values and the lookups of one default: the http and https defaults and
// the added and removed associations). `ns_per_line` is the time of one
// pass over the file shared among its lines.

#include "platform/FileIO.h"
#include "platform/linux/xdg/MimeAppsList.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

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

void BM_Lookup(benchmark::State& state)
{
    for (auto _ : state) {
        const auto text = FileIO::readShortLines(listFile(), MimeAppsList::longestLine);
        const MimeAppsList::Values values(text.value_or(std::string()));
        for (const char* type : {"x-scheme-handler/http", "x-scheme-handler/https"}) {
            benchmark::DoNotOptimize(values.listed(MimeAppsList::defaultApplications, type));
            benchmark::DoNotOptimize(values.listed(MimeAppsList::addedAssociations, type));
            benchmark::DoNotOptimize(values.listed(MimeAppsList::removedAssociations, type));
        }
    }
    perLine(state);
}
BENCHMARK(BM_Lookup)->Unit(benchmark::kMillisecond);

} // namespace
