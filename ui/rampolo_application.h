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

    // Returns the process's exit status.
    int run(Platform& platform);
};

} // namespace rampolo
