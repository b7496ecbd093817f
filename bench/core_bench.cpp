// Costs of the core's steps on one profile, beside the floor of reading the
// profile file's bytes.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "csv_export.h"
#include "profile_loading.h"

using namespace rampolo;

namespace {

const char* kProfile = RAMPOLO_SOURCE_DIR "/res/samples/Bluish.icc";

VcgtTable loadedTable()
{
    VcgtTable t;
    load(kProfile, t);
    return t;
}

void BM_ReadFileFloor(benchmark::State& state)
{
    for (auto _ : state) {
        std::FILE* f = std::fopen(kProfile, "rb");
        std::vector<char> bytes(8192);
        std::size_t total = 0, n;
        while ((n = std::fread(bytes.data(), 1, bytes.size(), f)) > 0)
            total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadFileFloor);

// A table from the tag's bytes: decoding the values and deriving 762 gammas.
void BM_Evaluate(benchmark::State& state)
{
    const VcgtTable::Buffer tagBytes = loadedTable().buffer();
    for (auto _ : state) {
        const VcgtTable t = VcgtTable::decode(tagBytes);
        benchmark::DoNotOptimize(t.midpoint(0));
    }
}
BENCHMARK(BM_Evaluate);

void BM_CellTexts(benchmark::State& state)
{
    const VcgtTable t = loadedTable();
    for (auto _ : state)
        for (int i = 0; i < 256; ++i)
            benchmark::DoNotOptimize(t.cellTexts(i));
}
BENCHMARK(BM_CellTexts);

void BM_CsvText(benchmark::State& state)
{
    const VcgtTable t = loadedTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(exportBytes(t));
}
BENCHMARK(BM_CsvText);

void BM_Load(benchmark::State& state)
{
    VcgtTable t;
    for (auto _ : state)
        benchmark::DoNotOptimize(load(kProfile, t));
}
BENCHMARK(BM_Load);

// What one profile costs end to end: load (with decode and evaluate) and the CSV text.
void BM_LoadEvaluateCsv(benchmark::State& state)
{
    VcgtTable t;
    for (auto _ : state) {
        load(kProfile, t);
        benchmark::DoNotOptimize(exportBytes(t));
    }
}
BENCHMARK(BM_LoadEvaluateCsv);

} // namespace

BENCHMARK_MAIN();
