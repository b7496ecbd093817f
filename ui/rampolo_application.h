#pragma once

#include <QApplication>

namespace rampolo {

class Platform;

// The application: checks the system, runs the main dialog, and ends when
// the dialog closes.
class RampoloApplication : public QApplication {
    Q_OBJECT
public:
    RampoloApplication(int& argc, char** argv);

    // Returns the process's exit status. A `file` given is opened at once,
    // as Select Profile would open it.
    int run(Platform& platform, const QString& file = {});
    // The window on this platform: shown, `file` opened, painted; prints one
    // line of what is on show and returns 0, or 1 when any step failed.
    int selfTest(Platform& platform, const QString& file);
};

} // namespace rampolo
