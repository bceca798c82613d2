// Catalogue figures: scanning a root of many bases, and loading and decoding a large catalogue.
#include "catalogue/BaseScan.h"
#include "catalogue/CatalogueLine.h"
#include "session/CatalogueReadAhead.h"
#include "session/CatalogueView.h"
#include "system/TextList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Built once on first call under pt_BR; the scan benchmark passes these same settings to every
// scan.
const orq::sys::RegionalSettings& ptBR() {
    static const auto settings = orq::sys::RegionalSettings::forLocale(QLocale("pt_BR"));
    return settings;
}

// A root with `count` bases, made once per size and kept for every iteration.
QString rootWithBases(int count) {
    // One temporary root per size, kept alive in this static map so the folders outlive each
    // benchmark and are made before any timing loop starts; the map's destruction at exit removes
    // them.
    static std::map<int, std::unique_ptr<QTemporaryDir>> roots;
    auto& dir = roots[count];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < count; ++i) {
            // Each base is ORQ_DADOS/BASE_i holding an ORQ.FDB, the layout the floor below reads
            // with readdir and fstatat.
            const QString folder = dir->filePath(QStringLiteral("ORQ_DADOS/BASE_%1").arg(i));
            QDir().mkpath(folder);
            QFile fdb(folder + QStringLiteral("/ORQ.FDB"));
            fdb.open(QIODevice::WriteOnly);
            // Sizes cycle through 0 to 4999 KiB: base 7 gets 7168 bytes, base 5000 gets 0 again.
            fdb.resize(1024 * (i % 5000));
        }
    }
    return dir->path();
}

void BM_ScanBases(benchmark::State& state) {
    const QString root = rootWithBases(int(state.range(0)));
    for (auto _ : state) {
        // Only the line count is kept, so the whole scan result must still be built each
        // iteration.
        const orq::sys::Lines lines = orq::scanBases(root, ptBR()).lines;
        benchmark::DoNotOptimize(lines.size());
    }
    // Items are bases, so the reported rate is per base scanned.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanBases)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor: readdir of ORQ_DADOS, one fstatat per folder (its ORQ.FDB) and a catalogue line
// formatted per base, without Qt.
void BM_ScanBasesFloor(benchmark::State& state) {
    const std::string folder = (rootWithBases(int(state.range(0))) + "/ORQ_DADOS").toStdString();
    for (auto _ : state) {
        std::vector<std::string> lines;
        DIR* dir = opendir(folder.c_str());
        const int fd = dirfd(dir);
        // Skipping every name that starts with a dot drops "." and "..".
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string fdb = std::string(entry->d_name) + "/ORQ.FDB";
            struct stat info {};
            // Stat relative to the directory's descriptor; a folder with no ORQ.FDB yields no
            // line.
            if (fstatat(fd, fdb.c_str(), &info, 0) != 0)
                continue;
            char line[512];
            struct tm when {};
            localtime_r(&info.st_mtime, &when);
            // Size is whole MiB, then two digits of st_size/10240: 3670016 bytes gives 3 and 358 %
            // 100 = 58, so "3,58".
            std::snprintf(line, sizeof line, "%s,%02d/%02d/%04d %02d:%02d:%02d,%lld,%02lld",
                          entry->d_name, when.tm_mday, when.tm_mon + 1, when.tm_year + 1900,
                          when.tm_hour, when.tm_min, when.tm_sec,
                          static_cast<long long>(info.st_size / 1024 / 1024),
                          static_cast<long long>(info.st_size / 10240 % 100));
            lines.emplace_back(line);
        }
        closedir(dir);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanBasesFloor)->Arg(10000)->Unit(benchmark::kMillisecond);

// Same per-size caching as rootWithBases; line i holds "BASE i", one fixed date-time and the size
// "(i % 100000),56".
QString catalogueWithLines(int count) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> roots;
    auto& dir = roots[count];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        orq::sys::TextList list;
        for (int i = 0; i < count; ++i)
            list.lines.append(orq::encodeCatalogueLine({QStringLiteral("BASE %1").arg(i),
                                                        QStringLiteral("05/03/2013 14:07:09"),
                                                        QStringLiteral("%1,56").arg(i % 100000)}));
        list.saveToFile(dir->filePath(QStringLiteral("ORQDados.csv")));
    }
    return dir->filePath(QStringLiteral("ORQDados.csv"));
}

void BM_LoadCatalogue(benchmark::State& state) {
    const QString path = catalogueWithLines(int(state.range(0)));
    for (auto _ : state) {
        orq::sys::TextList list;
        // Only the file load is timed here; decoding is added in the next benchmark.
        list.loadFromFile(path);
        benchmark::DoNotOptimize(list.lines.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadCatalogue)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadAndDecodeCatalogue(benchmark::State& state) {
    const QString path = catalogueWithLines(int(state.range(0)));
    for (auto _ : state) {
        orq::sys::TextList list;
        list.loadFromFile(path);
        qsizetype fields = 0;
        // Summing field counts keeps each decode's result in use.
        for (QStringView line : list.lines)
            fields += orq::decodeCatalogueLine(line).size();
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadAndDecodeCatalogue)->Arg(100000)->Unit(benchmark::kMillisecond);

// What the start does with the loaded lines before the list can show them: each line's three
// fields found in place, every line checked whole.
void BM_DecodeCatalogueRows(benchmark::State& state) {
    // Loaded once outside the loop so only the decode into a new CatalogueRows is timed.
    orq::sys::TextList list;
    list.loadFromFile(catalogueWithLines(int(state.range(0))));
    for (auto _ : state) {
        orq::CatalogueRows rows;
        benchmark::DoNotOptimize(rows.decode(list.lines));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeCatalogueRows)->Arg(100000)->Unit(benchmark::kMillisecond);

// What the program's start pays for the same: its read-ahead's load and decode, in a process
// whose pages are all new, as a program's are when it starts (a forked child, which times
// itself). In the loops above every buffer lands on pages the last iteration already touched.
void BM_LoadAndDecodeCatalogueFresh(benchmark::State& state) {
    // The read-ahead takes the folder that holds ORQDados.csv.
    const QString root = QFileInfo(catalogueWithLines(int(state.range(0)))).path();
    for (auto _ : state) {
        // The child sends its measured seconds back as one raw double.
        int pipe[2];
        if (::pipe(pipe) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            const auto start = std::chrono::steady_clock::now();
            // The timing covers only the read-ahead's load and decode, not the fork.
            const orq::CatalogueReadAhead::Read read = orq::CatalogueReadAhead::read(root, nullptr);
            benchmark::DoNotOptimize(read.rows->size());
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // _exit skips static destructors, so the child does not remove the temporary folders
            // the parent still uses.
            const bool written = ::write(pipe[1], &seconds, sizeof seconds) == sizeof seconds;
            ::_exit(written ? 0 : 1);
        }
        ::close(pipe[1]);
        double seconds = 0;
        // A failed fork (-1) skips the read and ends the benchmark with an error.
        const bool read = child > 0 && ::read(pipe[0], &seconds, sizeof seconds) == sizeof seconds;
        ::close(pipe[0]);
        // Reaping the child before the next iteration keeps finished children from piling up.
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        if (!read) {
            state.SkipWithError("the child timed nothing");
            return;
        }
        // With UseManualTime, the child's own figure replaces the wall time, leaving out fork,
        // pipe and wait.
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadAndDecodeCatalogueFresh)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
