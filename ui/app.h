#pragma once

#include <QApplication>

namespace rampolo {

class Platform;

inline constexpr const char* kOldWindowsText = "Rampolo requires Windows 10 or higher!";
inline constexpr const char* kOldWindowsCaption = "Error";

// The application: checks the system, runs the main dialog, and ends when
// the dialog closes.
class CRampoloApp : public QApplication {
    Q_OBJECT
public:
    CRampoloApp(int& argc, char** argv);

    // Returns the process's exit status.
    int run(Platform& platform);
};

} // namespace rampolo
