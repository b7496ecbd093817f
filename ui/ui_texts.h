#pragma once

// Every word the desktop program shows that is not a failure's text from the
// core (messages.h) or a control's caption from the dialog's template
// (dialog_template.h).
namespace rampolo::texts {

// Message box captions.
inline constexpr const char* kOpenErrorCaption = "Profile Open Error";
inline constexpr const char* kTagErrorCaption = "Profile VCGT Tag Error";
inline constexpr const char* kCalibrationErrorCaption = "Calibration File Error";
inline constexpr const char* kNoFileCaption = "File Selection Error";
inline constexpr const char* kExportCaption = "VCGT";
inline constexpr const char* kHelpWarningCaption = "Rampolo Values";
inline constexpr const char* kOldWindowsCaption = "Error";

// Message box texts.
inline constexpr const char* kNoFileText = "No file selected!\nPlease select a Profile...";
inline constexpr const char* kExportedText = "The VCGT values have been succesfully exported.";
inline constexpr const char* kOldWindowsText = "Rampolo requires Windows 10 or higher!";
// The help file's path goes between these two.
inline constexpr const char* kHelpMissingBefore = "Help File\" ";
inline constexpr const char* kHelpMissingAfter = "\" not found!\n\nThe Help Button will be disabled!\n\nRampolo needs "
                                                 "to be reinstalled to reactivate the Help Button!";

// File dialogs.
inline constexpr const char* kSelectProfileTitle = "Select Color Profile File";
inline constexpr const char* kProfileFilter = "Profile File (*.icc,*icm) (*.[iI][cC][cC] *.[iI][cC][mM])";
inline constexpr const char* kExportTitle = "Select file for exporting VCGT values";
inline constexpr const char* kCsvFilter = "CSV File (*.csv)";
inline constexpr const char* kCsvUtf8Filter = "CSV File, UTF-8 (*.csv)";
inline constexpr const char* kCalibrationOpenFilter = "Calibration File (*.cal) (*.[cC][aA][lL])";
inline constexpr const char* kCalibrationSaveFilter = "Calibration File (*.cal)";
inline constexpr const char* kSaveImageTitle = "Save Image";
inline constexpr const char* kPngFilter = "PNG Image (*.png)";

// Windows of our own.
inline constexpr const char* kHelpWindowTitle = "Rampolo Help";
inline constexpr const char* kCurvesWindowTitle = "Rampolo - Curves";
// %1 kCurvesWindowTitle, %2 the title of the calibration plotted.
inline constexpr const char* kCurvesWindowTitleOf = "%1 - %2";
// The name Save Image proposes: %1 the title of the calibration plotted.
inline constexpr const char* kCurvesImageName = "VCGT_curves_%1";
// What hovering over the plot shows: the index, then a line per channel
// (%1 its name, %2 its value, %3 its gamma).
inline constexpr const char* kHoverIndex = "Index %1";
inline constexpr const char* kHoverChannel = "\n%1 %2  gamma %3";
inline constexpr const char* kCurvesTab = "Curves";
inline constexpr const char* kGammaTab = "Gamma";
inline constexpr const char* kSaveImageButton = "Save Image...";
inline constexpr char kSaveImageKey = 'S';
inline constexpr const char* kNoProfilePlot = "No profile loaded";
inline constexpr const char* kInputAxis = "Input (index)";
inline constexpr const char* kDifferenceTab = "Difference";
inline constexpr const char* kNoComparisonPlot = "Compare with... a second calibration to see the difference";
inline constexpr const char* kCompareWithButton = "Compare with...";
inline constexpr char kCompareWithKey = 'C';
inline constexpr const char* kCompareWithFile = "Profile or Calibration File...";
inline constexpr const char* kCompareWithOutput = "Video Card: %1";
inline constexpr const char* kCompareNone = "No Comparison";
inline constexpr const char* kCompareWithTitle = "Select the Calibration to Compare With";
inline constexpr const char* kCompareCaption = "Compare";
// %1 the second calibration, %2 identical / within 1/255 / differs, %3
// the largest difference in percent, in the words of rampolo-cli diff.
inline constexpr const char* kComparisonHeading =
    "Against %1: %2, %3\nDifferences: compared minus on show, in 16-bit units";
// A channel's differences: %1 the channel, %2 the largest with its sign, %3
// that of full scale in parentheses, %4 its index, %5 the root mean square
// (%6 of full scale).
inline constexpr const char* kDifferenceLine = "%1 largest %2 %3 at %4, rms %5 (%6)";
// The legend of the dashed curves: %1 the output.
inline constexpr const char* kOverlayLegend = "dashed: %1";
// Why a comparison with an output ended: %1 the output (%2 the reason).
inline constexpr const char* kComparedOutputGone = "%1 is no longer connected: its comparison has ended.";
inline constexpr const char* kComparedOutputOff = "%1 was switched off: its comparison has ended.";
inline constexpr const char* kComparedOutputUnreadable = "%1's ramp cannot be read (%2): its comparison has ended.";
// The display server does not answer, which a stopped or busy server does
// for a while: %1 the output, %2 the reason.
inline constexpr const char* kComparedOutputNoAnswer =
    "%1 cannot be read now (%2): the comparison stays and goes on when the display server answers.";
inline constexpr const char* kCloseButton = "Close";
// Each button's Alt+letter, marked in its caption where the letter first
// occurs (the captions stay as the help page names them).
inline constexpr char kCloseKey = 'o';

// The Video Card window.
inline constexpr const char* kVideoCardTitle = "Rampolo - Video Card";
inline constexpr const char* kVideoCardCaption = "Video Card";
// %1 the system's words for why the video-card module could not be loaded.
inline constexpr const char* kNoVideoCardModule = "the program's video-card module cannot be loaded (%1)";
inline constexpr const char* kOutputListName = "Outputs";
inline constexpr const char* kOutputColumn = "Output";
inline constexpr const char* kMonitorColumn = "Monitor";
inline constexpr const char* kKeptColumn = "Kept loaded";
inline constexpr const char* kEntriesColumn = "Entries";
inline constexpr const char* kVerdictColumn = "Loaded ramp";
inline constexpr const char* kProfileColumn = "Assigned profile";
inline constexpr const char* kSourceColumn = "Found in";
inline constexpr const char* kNoProfile = "none";
inline constexpr const char* kScreenLevel = " (whole screen)";
inline constexpr const char* kShowButton = "Show";
inline constexpr char kShowKey = 'S';
inline constexpr const char* kCompareButton = "Compare";
inline constexpr char kCompareKey = 'C';
inline constexpr const char* kLoadButton = "Load calibration";
inline constexpr char kLoadKey = 'L';
inline constexpr const char* kLoadAssignedButton = "Load assigned profile";
inline constexpr char kLoadAssignedKey = 'p';
// Why Compare and Load calibration do nothing yet.
inline constexpr const char* kNoProfileOnShow =
    "No profile is open: choose one with Select Profile in the main window to compare with or load it.";
inline constexpr const char* kNoAssignedProfile = "No profile is assigned to this output, or it cannot be read.";
// A profile that exists only as the bytes of an X property, where a file's
// name would be.
inline constexpr const char* kInXProperty = "(in the X property)";
inline constexpr const char* kResetButton = "Reset to linear";
inline constexpr char kResetKey = 'R';
inline constexpr const char* kLoadRefusedHere = "loading is not possible here: ";
// The keeper (rampolo-cli keep): %1 since when, %2 its process id.
inline constexpr const char* kKeptBy = "since %1 (process %2)";
inline constexpr const char* kNoKeeper = "no keeper runs";
// Since when, today and before.
inline constexpr const char* kTimeToday = "HH:mm";
inline constexpr const char* kTimeEarlier = "yyyy-MM-dd HH:mm";
inline constexpr const char* kNothingToKeep = "nothing to keep (no profile)";
// An output the keeper backed off from, as its report says: rampolo-cli
// night's words.
inline constexpr const char* kLeftToAnotherProgram = "the keeper has left it to another program for now";
inline constexpr const char* kKeepAtLogin = "Keep calibration loaded at login";
inline constexpr char kKeepAtLoginKey = 'K';
inline constexpr const char* kKeepAtLoginTip = "Runs rampolo-cli keep --install (or --uninstall): a keeper that "
                                               "loads each monitor's profile at login and after every change";
// %1 the command, %2 what it said.
inline constexpr const char* kCommandDone = "%1: %2";
// %1 the command, %2 its exit status, %3 what it said.
inline constexpr const char* kCommandFailed = "%1 failed (exit status %2): %3";
inline constexpr const char* kCliName = "rampolo-cli";
// Rampolo's night light (video_card_night_light.cpp), as rampolo-cli
// night sets it.
inline constexpr const char* kNightLightGroup = "Night light";
inline constexpr char kNightLightKey = 'N';
inline constexpr const char* kNightLightOff = "Off";
inline constexpr const char* kNightLightAlways = "From now on";
inline constexpr const char* kNightLightTimes = "Between two times";
inline constexpr const char* kNightLightLocation = "From sunset to sunrise";
inline constexpr const char* kNightLightTemperature = "Temperature:";
inline constexpr char kNightLightTemperatureKey = 'T';
inline constexpr const char* kKelvinSuffix = " K";
inline constexpr const char* kNightLightFrom = "From:";
inline constexpr const char* kNightLightTo = "To:";
inline constexpr const char* kNightLightTimeFormat = "HH:mm";
inline constexpr const char* kNightLightLatitude = "Latitude:";
inline constexpr const char* kNightLightLongitude = "Longitude:";
inline constexpr const char* kDegreesSuffix = "\u00b0";
inline constexpr const char* kNightLightLocationTip = "Where you are, in degrees: north and east positive";
inline constexpr const char* kNightLightApply = "Apply";
inline constexpr char kNightLightApplyKey = 'y';
// The line beneath: %1 the settings in words (night_light.h).
inline constexpr const char* kNightLightSet = "Set: %1.";
// %1 the keeper's process, %2 the settings as it read them, %3 ": " and
// each output's temperature, or nothing.
inline constexpr const char* kNightLightApplied = " The keeper (process %1) applies %2%3.";
// The same when it applies what is set: %1 its process, %2 as %3 above.
inline constexpr const char* kNightLightAppliedAsSet = " The keeper (process %1) applies it%2.";
// An output's temperature: %1 the output, %2 the temperature now, %3 where a fade goes.
inline constexpr const char* kNightLightOutput = "%1 %2 K";
inline constexpr const char* kNightLightOutputFading = "%1 %2 K, fading to %3 K";
inline constexpr const char* kNightLightOutputNone = "%1 none";
// Where every output the keeper names is left to another program, in place
// of the temperatures above.
inline constexpr const char* kNightLightToNoOutput = " to no output";
// An output left to another program: %1 the output, %2 kLeftToAnotherProgram,
// %3 "; " and what to do about two night lights (the keeper's words), or nothing.
inline constexpr const char* kNightLightLeftAlone = " %1: %2%3.";
inline constexpr const char* kNightLightNotReported = " The keeper (process %1) has not said yet what it applies.";
inline constexpr const char* kNightLightNoKeeper =
    " No keeper runs, so nothing applies it: \"Keep calibration loaded at login\" starts one.";
// %1 why the settings file cannot be read or has no place.
inline constexpr const char* kNightLightUnreadable = "The night light's settings cannot be read (%1): Apply replaces them.";
inline constexpr const char* kNightLightCaption = "Night light";
inline constexpr const char* kNightLightNotSet = "Could not set the night light.";
// %1 why the settings cannot be set (nightLightSettingsProblem).
inline constexpr const char* kNightLightRefused = "Could not set the night light: %1.";
// The Difference tab where the compared ramp is the calibration warmed by
// Rampolo's night light: %1 the output, %2 the temperature, %3 the largest
// difference from the calibration itself.
inline constexpr const char* kComparisonNightLight =
    "Against %1: the calibration with Rampolo's night light at %2 K, %3\nDifferences: compared minus on show, in "
    "16-bit units";
inline constexpr const char* kAssignButton = "Assign...";
inline constexpr char kAssignKey = 'A';
inline constexpr const char* kAssignTitle = "Select the Profile this Monitor Keeps";
inline constexpr const char* kAssignCaption = "Assign";
// %1 the output and monitor, %2 the profile.
inline constexpr const char* kAssignDone = "%1 now keeps %2.";
inline constexpr const char* kAssignColordDone = "\nIt is colord's default profile for the monitor too.";
// %1 why colord did not take it.
inline constexpr const char* kAssignColordRefused = "\ncolord did not take it (%1).";
inline constexpr const char* kAssignKeeperKeeps = "\nRampolo's keeper keeps it loaded.";
inline constexpr const char* kAssignNoKeeper =
    "\nNo keeper loads it yet: tick \"Keep calibration loaded at login\", or run rampolo-cli keep.";
// %1 the file, %2 the output and monitor.
inline constexpr const char* kAssignFailed = "Could not assign %1 to %2.";
// %1 output, %2 profile title, %3 verdict.
inline constexpr const char* kCompareResult = "%1 against %2: %3";
// %1 what (kCalibrationOf or kLinearRamp), %2 output.
inline constexpr const char* kLoadQuestion =
    "Load %1 into %2?\n\nThe change lasts until the next login or until a calibration loader runs.";
// ... while a keeper keeps the output's assigned profile loaded; %3 its process.
inline constexpr const char* kLoadQuestionKept =
    "Load %1 into %2?\n\nThe calibration keeper (process %3) keeps %2's assigned profile loaded: it loads it "
    "again at its next check, within seconds.";
inline constexpr const char* kCalibrationOf = "the calibration of %1";
inline constexpr const char* kCalibrationInXProperty = "the calibration in the X property";
inline constexpr const char* kLinearRamp = "the linear ramp";
inline constexpr const char* kLoadFailed = "Could not load %1 into %2.";
// %1 output, %2 what, %3 how it read back ("read back identical", or within
// 1/255 where the card keeps fewer bits).
inline constexpr const char* kLoadDone = "%1 now holds %2: %3.";
// The path line's tooltip after a load, below the path: the description,
// then the calibration's form as stored, then whether it was converted.
inline constexpr const char* kTooltipDescription = "Description: %1";
inline constexpr const char* kTooltipNoDescription = "(none)";
// %1 rows.
inline constexpr const char* kTooltipCalFile = "\nCalibration: Argyll calibration file, %1 rows";
// %1 channels, %3 entries, %4 bytes per entry; %2 and %5 the plural endings.
inline constexpr const char* kTooltipTable = "\nCalibration: table, %1 channel%2, %3 entries, %4 byte%5 per entry";
inline constexpr const char* kTooltipAdobeQuirk = " (declared; the data is 16-bit, as Adobe's old gamma tool wrote it)";
inline constexpr const char* kTooltipFormula = "\nCalibration: formula";
// %1 the channel, %2 gamma, %3 min, %4 max.
inline constexpr const char* kTooltipFormulaChannel = "\n  %1: gamma %2, min %3, max %4";
inline constexpr const char* kTooltipConverted = "\nConverted to 3 x 256 entries of 16 bits";
inline constexpr const char* kTooltipAsStored = "\nShown as stored (3 x 256 entries of 16 bits)";
// The path line while a video card's ramp is on show: %1 output, %2 entries.
inline constexpr const char* kVideoCardPath = "Video card: %1 (%2 entries)";

// The gamma columns' headings' tooltip: how the figure is worked out
// (core/vcgt_table.cpp), said again on the help page.
inline constexpr const char* kGammaColumnTip =
    "The entry's effective gamma, worked out from its value and a display of gamma 2.2: ln(x^2.2 + x - v) / ln x, "
    "with x the input and v the value, both from 0 to 1. So a linear ramp (v = x) shows 2.20 on every row.";

// What a screen reader says of controls that show no words of their own.
inline constexpr const char* kReadoutNames[] = {"Red gamma at index 128", "Green gamma at index 128",
                                                "Blue gamma at index 128"};

// The command line.
inline constexpr const char* kFileArgumentHelp = "A profile (.icc, .icm) to open at once.";
inline constexpr const char* kOneFileOnly = "one profile at a time; see rampolo --help";
inline constexpr const char* kNoDisplay = "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                                          "rampolo-cli shows a profile's table in a terminal";

} // namespace rampolo::texts
