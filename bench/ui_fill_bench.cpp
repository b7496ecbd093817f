// Filling the table view after a load, beside the load itself.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "profile_loading.h"
#include "curves_window.h"
#include "main_dialog.h"
#include "quiet_platform.h"
#include "video_card_window.h"

using namespace rampolo;

namespace {

const char* kProfile = RAMPOLO_SOURCE_DIR "/res/samples/Bluish.icc";

void BM_Load(benchmark::State& state)
{
    VcgtTable table;
    for (auto _ : state)
        benchmark::DoNotOptimize(load(kProfile, table));
}
BENCHMARK(BM_Load);

// Select Profile in the real dialog: the load, then the model's refresh, the
// column widths, the read-outs, and the layout and paint of the visible rows.
void BM_SelectProfileAndPaint(benchmark::State& state)
{
    QuietPlatform platform;
    platform.profile = QString::fromLatin1(kProfile);
    MainDialog dialog(platform);
    dialog.show();
    QApplication::processEvents();
    for (auto _ : state) {
        dialog.onSelectProfile();
        dialog.repaint();
    }
}
BENCHMARK(BM_SelectProfileAndPaint);

// The same without painting: what filling the view adds to the load.
void BM_SelectProfile(benchmark::State& state)
{
    QuietPlatform platform;
    platform.profile = QString::fromLatin1(kProfile);
    MainDialog dialog(platform);
    for (auto _ : state)
        dialog.onSelectProfile();
}
BENCHMARK(BM_SelectProfile);

// Opening the curves window on a loaded table and painting its plot.
void BM_CurvesOpenAndPaint(benchmark::State& state)
{
    VcgtTable table;
    load(kProfile, table);
    QuietPlatform platform;
    QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        CurvesWindow window(table, platform);
        window.showProfile(QStringLiteral("Bluish"));
        window.valuesPlot()->resize(640, 480);
        window.valuesPlot()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_CurvesOpenAndPaint);

// Painting the plot alone, the cost of every repaint after the first.
void BM_CurvesPaint(benchmark::State& state)
{
    VcgtTable table;
    load(kProfile, table);
    QuietPlatform platform;
    CurvesWindow window(table, platform);
    window.showProfile(QStringLiteral("Bluish"));
    window.valuesPlot()->resize(640, 480);
    QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window.valuesPlot()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_CurvesPaint);

// One refresh of the Video Card window: the outputs, their ramps and their
// assigned profiles read again and compared. Needs an X server with RandR
// (bench/verify_vs_dispwin.sh starts one); skipped without.
void BM_VideoCardRefresh(benchmark::State& state)
{
    QuietPlatform platform;
    QString reason;
    if (!platform.openVideoCard(reason)) {
        state.SkipWithError(qPrintable(QStringLiteral("no video card: ") + reason));
        return;
    }
    VideoCardWindow window(platform, [] { return std::optional<ProfileOnShow>(); });
    for (auto _ : state)
        window.refresh();
}
BENCHMARK(BM_VideoCardRefresh);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
