#pragma once

#include <QString>

namespace rampolo {

// What the program was asked to do on its command line.
struct StartOptions {
    QString file;          // a profile to open at once, or empty
    bool selfTest = false; // show, open `file`, paint, say what is on show, end
    int exitCode = -1;     // set when the command line itself was the whole job (--help, --version, an error)
};

// Reads the command line with Qt's conventions (--help, --version, one
// optional FILE), without needing a display: --help and --version answer
// on standard output here.
StartOptions readStartOptions(int argc, char** argv);

// A display to show the window on, or the one line that says there is none.
QString missingDisplayText();

} // namespace rampolo
