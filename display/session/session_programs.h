#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rampolo::display {

// Programs running in this person's session that a keeper gives way to,
// known by name: a keeper that put the calibration back while one of them
// works would spoil its measurements or fight its ramp.
enum class ProgramKind {
    Other,
    // Measures the screen through the ramp it sets itself (Argyll's dispcal,
    // dispread, spotread, ccxxmake, and dispwin showing test patches).
    Measuring,
    // Warms the screen at night by scaling a ramp (gammastep, redshift,
    // wlsunset...).
    NightLight,
};

// What a program is, from its command line (argv[0] may be a path, with
// ".exe" on Windows). dispwin measures only when it shows patches: given a
// file to load, or told to load, verify, reset, save or install, it is a
// loader that ends at once.
ProgramKind programKind(const std::vector<std::string>& commandLine);

struct SessionPrograms {
    std::string measuring;  // the name of one measuring program running, or empty
    std::string nightLight; // the name of one night-light tool running, or empty
};

// The programs of this user's session running now (Linux: /proc, this
// user's processes; Windows: the processes of this session). Whatever
// cannot be read counts as not running.
SessionPrograms runningSessionPrograms();

// Whether a night light runs, for output_status.h: the desktop's own where
// it keeps each monitor's calibration itself (GNOME's compositor composes
// its Night Light with it), else a night-light tool among the session's
// programs, looked through at the first question only.
std::function<bool()> nightLightToolAsker(bool desktopKeepsCalibration);

} // namespace rampolo::display
