// Start-up to first paint and peak memory: the real dialog against an empty
// QDialog shown the same way. Usage: ui_startup dialog|floor
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#include "rampolo_application.h"
#include "main_dialog.h"
#include "platform.h"
#include "quiet_platform.h"

namespace {

// Set during static initialisation, before main, so the measured time includes constructing the
// application and the dialog.
const auto kStart = std::chrono::steady_clock::now();

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            elapsed = std::chrono::steady_clock::now() - kStart;
            // The filter runs before the dialog handles the event; a zero timer lets this paint
            // finish before the loop ends.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
    bool seen = false;
    std::chrono::steady_clock::duration elapsed{};
};

} // namespace

int main(int argc, char** argv)
{
    const bool floor = argc > 1 && std::strcmp(argv[1], "floor") == 0;
    // Outside the block, so it outlives the dialog it watches and its result can be read
    // afterwards.
    FirstPaint probe;
    long rss = 0;
    {
        rampolo::RampoloApplication app(argc, argv);
        QuietPlatform platform;
        // Declared after the platform, so the dialog is destroyed before the platform it was
        // given.
        std::unique_ptr<QDialog> dialog;
        if (floor)
            dialog = std::make_unique<QDialog>();
        else
            dialog = std::make_unique<rampolo::MainDialog>(platform);
        dialog->installEventFilter(&probe);
        dialog->show();
        app.exec();
        rusage usage{};
        // A high-water mark for the whole process, read before the dialog is torn down.
        getrusage(RUSAGE_SELF, &usage);
        rss = usage.ru_maxrss;
    }
    std::printf("%s first_paint_us=%lld peak_rss_kb=%ld\n", floor ? "floor" : "dialog",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(probe.elapsed).count()),
                rss);
    return probe.seen ? 0 : 1;
}
