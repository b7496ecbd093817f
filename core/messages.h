#pragma once

#include <string>
#include <string_view>

#include "durable_file.h"
#include "profile_loading.h"

namespace rampolo {

// The words a user is shown for each failure the core reports, shared by the
// desktop program and rampolo-cli. The system's reason goes with them
// (a box's details, or "(reason)" on the tool's line); it is never part of
// these texts.

inline constexpr std::string_view kOpenFailedText =
    "Could not open the selected Profile file!\nPlease select a different Profile...";
inline constexpr std::string_view kNoTagText =
    "Profile does not contain a VCGT tag!\nPlease select a different Profile...";
inline constexpr std::string_view kReadFailedText =
    "Could not read the VCGT tag data!\nPlease select a different Profile...";
inline constexpr std::string_view kCalibrationFailedText =
    "Could not read the calibration file!\nPlease select a different file...";

// Said beside a verdict for a profile without a calibration tag.
inline constexpr std::string_view kLinearExpectedText = "the profile has no calibration: linear is expected";

// What a program says before the reason when a video card's ramps cannot be
// reached: "cannot read the video card's calibration here: <reason>".
inline constexpr std::string_view kNoVideoCardText = "cannot read the video card's calibration here";

// What a program says of an X server that does not take its connection,
// before the display's name: "cannot connect to the X server :1".
inline constexpr std::string_view kNoXServerText = "cannot connect to the X server";

// The text for a failed load (empty for Loaded).
std::string_view loadFailureText(LoadOutcome outcome);

// What failed to be written, as the sentence starts: "The VCGT values" for
// the CSV export, "The image" for a saved plot.
inline constexpr std::string_view kExportSubject = "The VCGT values";
inline constexpr std::string_view kImageSubject = "The image";

// "The VCGT values could not be exported, file open error." and its kin
// (empty for None).
std::string writeFailureText(WriteError error, std::string_view subject = kExportSubject);

// A failure on one line, for a terminal: the text's first line, then the
// reason in parentheses.
std::string oneLine(std::string_view text, std::string_view reason);

} // namespace rampolo
