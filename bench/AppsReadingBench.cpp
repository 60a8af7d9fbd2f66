// The reading of the installed apps as a start with no index kept makes it,
// inside one process: from making the apps to the first lookup's answer (a
// bundle in the Applications folder, as the fallback of the rules is), on a
// throwaway machine whose applications folder holds that many desktop
// entries, every other one taking web links, each with a program of its
// own.
//
// - BM_FirstLookup/<entries>: `first_lookup_ms`, median and 90th percentile.
//
// The figure of a whole start comes from StartBench (BM_ManyAppsFirstAndLater);
// this one is for looking into the reading alone (perf record on it).

#include "BenchTools.h"

#include "platform/linux/LinuxApps.h"
#include "platform/linux/PoolExecutor.h"
#include "platform/linux/TimerScheduler.h"
#include "platform/linux/files/LinuxFileEvents.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// As StartBench's machine: names and comments in eight languages, an icon
// name, a program of its own.
void addDesktopEntries(const fs::path& root, int count)
{
    const fs::path usr = root / "system/usr";
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        const fs::path program = usr / "bin" / ("app" + number);
        quarn::bench::writeFile(program, "#!/bin/sh\nexit 0\n");
        fs::permissions(program, fs::perms::owner_all);
        std::string entry = "[Desktop Entry]\nType=Application\nName=App " + number + "\n";
        for (const char* language : {"de", "fr", "es", "it", "ja", "pt_BR", "ru", "zh_CN"}) {
            entry += std::string("Name[") + language + "]=App " + number + " (" + language + ")\n";
            entry += std::string("Comment[") + language + "]=An application of the machine\n";
        }
        entry += "Icon=app" + number + "\nExec=" + program.string() + " %U\nCategories=Utility;\n";
        entry += i % 2 == 0 ? "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n"
                            : "MimeType=text/plain;x-scheme-handler/app" + number + ";\n";
        quarn::bench::writeFile(usr / "share/applications" / ("org.example.App" + number + ".desktop"), entry);
    }
    quarn::bench::writeFile(root / "system/Applications/Fallback.app/Contents/Info.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>com.example.fallback</string>"
        "<key>CFBundleName</key><string>Fallback</string></dict></plist>\n");
}

void BM_FirstLookup(benchmark::State& state)
{
    const fs::path root = quarn::bench::enterThrowawayMachine("quarn-apps-reading");
    addDesktopEntries(root, int(state.range(0)));
    int argc = 1;
    char name[] = "AppsReadingBench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const std::string bundleID = "app.quarn.Quarn";
    std::vector<double> times;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(quarn::LinuxApps::indexFile(bundleID), ignored);
        quarn::LinuxFileEvents fileEvents;
        quarn::TimerScheduler scheduler;
        quarn::PoolExecutor reader;
        const auto start = Clock::now();
        {
            quarn::LinuxApps apps(&fileEvents, bundleID, &scheduler, &reader);
            if (!apps.appWithBundleID("com.example.fallback"))
                state.SkipWithError("the fallback was not found");
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        // The reading's end (saving the index) is waited for with the pool.
    }
    std::sort(times.begin(), times.end());
    state.counters["first_lookup_ms"] = quarn::bench::median(times);
    state.counters["first_lookup_p90_ms"] = times[std::min(times.size() - 1, times.size() * 9 / 10)];
    fs::remove_all(root);
}
BENCHMARK(BM_FirstLookup)->Arg(10000)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace
