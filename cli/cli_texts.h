#pragma once

#include <string_view>

// Every word rampolo-cli says about itself: the commands, their forms,
// options and help, and the usage problems the parser's declarations do not
// name. Failures of profiles, files and video cards are the core's
// (messages.h). The parser's complaints are said in these words too
// (usage_problem.h): CLI11 tells only their kind.
namespace rampolo::cli_texts {

inline constexpr const char* kProgram = "rampolo-cli";

// One command: its name, its line in the list of commands, its forms (one a
// line, after the program's name), what its help says after the options
// (paragraphs, an empty line between them), and the subject of the sentence when its standard output fails ("<subject>,
// standard output could not be written.").
struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view forms;
    std::string_view notes;
    std::string_view unwritten;
};

inline constexpr Command kShow = {
    "show",
    "the 256 rows of a calibration table and the gammas at index 128",
    "show [--json] PROFILE\n"
    "show [--json] --output NAME",
    "",
    "The VCGT values could not be shown",
};
inline constexpr Command kExport = {
    "export",
    "the CSV export file (or an Argyll .cal file) of a profile or of an output's ramp",
    "export [--encoding E] [--format F] PROFILE OUT\n"
    "export [--encoding E] [--format F] --output NAME OUT\n"
    "export [--encoding E] [--format F] --to DIR PROFILE...",
    "OUT - writes the file to standard output. In --to DIR an existing file is replaced, and a name that an "
    "earlier profile of the same run already wrote is an error for the later profile.",
    "The VCGT values could not be exported",
};
inline constexpr Command kDiff = {
    "diff",
    "how far apart two calibrations are: profiles, .cal files or outputs' ramps",
    "diff [--json] A B   (each a profile, a .cal file or --output NAME)",
    "Two files are compared at 256 entries, an output's ramp at its own size. Exit status 0 when they are "
    "within 1/255 of each other, 1 when they differ or a side cannot be read.",
    "The comparison could not be shown",
};
inline constexpr Command kDisplays = {
    "displays",
    "each connected output: its ramp size and what its ramp holds against its assigned profile",
    "displays [--json | --names]",
    "Exit status 1 when an output's ramp cannot be read.",
    "The outputs could not be listed",
};
inline constexpr Command kVerify = {
    "verify",
    "a profile's calibration against the ramp each output has loaded",
    "verify PROFILE [--output NAME]",
    "Without --output every connected output that is switched on. Exit status 0 when every one holds the "
    "calibration identical or loaded (within 1/255).",
    "The comparison could not be shown",
};
inline constexpr Command kApply = {
    "apply",
    "load a profile's calibration into the video card and read it back",
    "apply PROFILE [--output NAME]",
    "Without --output every connected output that is switched on. Exit status 0 when every ramp read back "
    "is the one sent within 1/255; a card that keeps fewer bits says so. Loaded ramps last until the next login "
    "or the next run of a calibration loader.",
    "The loaded ramps could not be reported",
};
inline constexpr Command kReset = {
    "reset",
    "load the linear ramp into the video card and read it back",
    "reset [--output NAME]",
    "Without --output every connected output that is switched on.",
    "The loaded ramps could not be reported",
};
inline constexpr Command kAssign = {
    "assign",
    "record the profile the monitor on an output keeps (and make it colord's default for it)",
    "assign PROFILE --output NAME\n"
    "assign --remove --output NAME",
    "The assignment belongs to the monitor (told by its EDID), not to the port: it follows the monitor to "
    "another output. It is kept in $XDG_CONFIG_HOME/rampolo/assignments.json (Windows: "
    "%APPDATA%\\rampolo\\assignments.json); `keep` loads it, before any profile the desktop assigns.",
    "The assignment could not be reported",
};
inline constexpr Command kKeep = {
    "keep",
    "keep each monitor's calibration loaded until stopped: at start, after hotplugs, resumes and other programs",
    "keep [--output NAME]... [--interval SECONDS]\n"
    "keep --install | --uninstall",
    "Each monitor keeps Rampolo's assignment, else the profile the desktop assigns (RandR property, colord, root "
    "window; Windows' colour management). A ramp that is not the calibration is loaded again; a night light over "
    "the calibration is left alone; a program that overwrites an output more than 5 times in a minute is left "
    "alone for a minute. One line per event on standard error. SIGTERM or SIGINT ends it with status 0, the "
    "ramps as loaded (on wlroots' compositors the compositor drops them with it); losing the display server ends "
    "it with status 1.\n"
    "\n"
    "--install writes a systemd user unit (bound to graphical-session.target) and an XDG autostart entry and "
    "starts the keeper where a user service manager runs, else enables the unit for the next login; "
    "--uninstall stops the running keeper and removes them.\n"
    "\n"
    "On Windows Ctrl-C, Ctrl-Break, closing its console or taskkill /PID end it with status 0; --install puts a "
    "shortcut in the Startup folder and starts the keeper through it, minimized; --uninstall stops it and "
    "removes the shortcut.",
    "The keeper's report could not be written",
};
inline constexpr Command kNight = {
    "night",
    "Rampolo's night light: the calibration warmed in the evening, applied by the keeper",
    "night KELVIN | off\n"
    "night --from HH:MM --to HH:MM [--temperature KELVIN]\n"
    "night --location LAT,LON [--temperature KELVIN]\n"
    "night",
    "Each channel of the calibration is multiplied by the factors of a black body at KELVIN (1000 to 10000; "
    "6500 changes nothing), as GNOME's night light does: the screen stays calibrated, only warmer. KELVIN alone "
    "holds from now until `night off`; --from and --to each night in local time; --location between sunset and "
    "sunrise there, the temperature moving with the sun from 3 degrees above the horizon to 6 below. Without "
    "--temperature the last one set (3400 at first). `night` alone says what is set and what each output shows.\n"
    "\n"
    "The setting is kept in $XDG_CONFIG_HOME/rampolo/night-light.json (Windows: "
    "%APPDATA%\\rampolo\\night-light.json). The keeper (`keep`) applies it, fading each change over a minute, "
    "and takes it off when it ends; a running keeper is asked to take a change at once. Another night-light tool "
    "on the same outputs is one too many: the keeper backs off from it and says which to turn off.",
    "The night light could not be reported",
};
// Every command, in the order the help lists them.
inline constexpr const Command* kCommands[] = {&kShow,  &kExport, &kDiff,   &kDisplays, &kVerify, &kApply,
                                               &kReset, &kAssign, &kKeep,   &kNight};

// `help [COMMAND]`, kept from earlier versions beside --help; not listed.
inline constexpr Command kHelp = {"help", "", "help [COMMAND]", "", "The help could not be shown"};
inline constexpr std::string_view kHelpTopic = "the command whose help to show";
inline constexpr std::string_view kVersionUnwritten = "The version could not be shown";

// The program's own help, around its list of commands.
inline constexpr std::string_view kGeneralForms = "--help | --help-all | --version\n"
                                                  "COMMAND --help";
inline constexpr std::string_view kGeneralNotes =
    "Everything that takes a profile also takes an Argyll calibration file (.cal). The video-card commands "
    "work on the X server DISPLAY names, on wlroots' compositors (sway, Hyprland, river, labwc) and on GNOME's "
    "compositor under Wayland (reading only).\n"
    "\n"
    "Exit status: 0 success, 1 a profile, a file, an output or standard output failed, 2 a usage error.";
inline constexpr std::string_view kCommandHelpHint = "Run 'rampolo-cli COMMAND --help' for a command's options.";
// The environment the program reads, at the end of its help: the variable,
// then what it does, followed by the names of the back ends built in.
inline constexpr std::string_view kVideoCardVariable = "RAMPOLO_VIDEO_CARD=NAME";
inline constexpr std::string_view kVideoCardVariableHelp =
    "the back end to use, not the first that serves the session:";

// Headings of the help's parts.
inline constexpr std::string_view kUsageHeading = "Usage: ";
inline constexpr std::string_view kUsageMore = "  or:  ";
inline constexpr std::string_view kCommandsHeading = "Commands:";
inline constexpr std::string_view kArgumentsHeading = "Arguments:";
inline constexpr std::string_view kOptionsHeading = "Options:";
inline constexpr std::string_view kEnvironmentHeading = "Environment:";

// Options and arguments.
inline constexpr std::string_view kHelpOption = "this help";
inline constexpr std::string_view kHelpAllOption = "this help with every command's options";
inline constexpr std::string_view kVersionOption = "the program's version";
inline constexpr std::string_view kProfileArgument = "an ICC profile or an Argyll calibration file (.cal)";
inline constexpr std::string_view kJsonOption = "one JSON object instead of the text";
inline constexpr std::string_view kDisplaysJsonOption = "one JSON array, an object per output";
inline constexpr std::string_view kNamesOption = "only the outputs' names, one a line";
inline constexpr std::string_view kShowOutputOption = "the ramp that output has loaded instead of a profile";
inline constexpr std::string_view kOnlyOutputOption = "that output only";
inline constexpr std::string_view kDiffOutputOption = "an output's loaded ramp as one side (twice for both)";
inline constexpr std::string_view kCalibrationArgument = "a profile or a .cal file as one side";
inline constexpr std::string_view kEncodingOption =
    "utf-16le: the CSV file as documented (the default, as the desktop program writes it); utf-8: the same "
    "text, which spreadsheets open as it is";
inline constexpr std::string_view kFormatOption = "csv (the default) or cal, an Argyll calibration file of the table";
inline constexpr std::string_view kToOption = "write DIR/VCGT_values_<title>.csv (or .cal) for each profile";
inline constexpr std::string_view kExportFilesArgument = "PROFILE OUT; OUT alone with --output; the profiles with --to";

inline constexpr std::string_view kAssignOutputOption = "the output whose monitor keeps the profile";
inline constexpr std::string_view kRemoveOption = "forget the profile recorded for that monitor";
inline constexpr std::string_view kKeepOutputOption = "keep only this output (again for more)";
inline constexpr std::string_view kIntervalOption = "how often every ramp is read, in seconds (default 2)";
inline constexpr std::string_view kInstallOption = "start the keeper at every login, and now";
inline constexpr std::string_view kUninstallOption = "stop it and no longer start it at login";
inline constexpr std::string_view kNightArgument = "a temperature in kelvin from now on, or off";
inline constexpr std::string_view kFromOption = "the night's start, local time";
inline constexpr std::string_view kNightToOption = "the night's end, local time";
inline constexpr std::string_view kLocationOption = "night between sunset and sunrise at this latitude and longitude";
inline constexpr std::string_view kTemperatureOption = "the night's temperature in kelvin (1000 to 10000)";
inline constexpr const char* kKelvinValue = "KELVIN";
inline constexpr const char* kTimeValue = "HH:MM";
inline constexpr const char* kLocationValue = "LAT,LON";
inline constexpr std::string_view kNightTakes =
    "night takes KELVIN or off, or --from and --to, or --location, or nothing";
inline constexpr std::string_view kNightFromWithoutTo = "--from needs --to: the night's end";
inline constexpr std::string_view kNightToWithoutFrom = "--to needs --from: the night's start";
inline constexpr std::string_view kNightTemperatureAlone =
    "--temperature goes with --from and --to or with --location; for the temperature from now on, night KELVIN";

// The words an option's value stands for.
inline constexpr const char* kNameValue = "NAME";
inline constexpr const char* kDirValue = "DIR";
inline constexpr const char* kSecondsValue = "SECONDS";

// What assign says after recording a profile that no keeper runs or
// starts at login to load.
inline constexpr std::string_view kNoKeeperToLoadIt =
    "no keeper loads it yet: run rampolo-cli keep, or keep --install to keep it loaded now and at every login";

// Usage problems, each kind of the parser's and those the declarations
// cannot name.
inline constexpr std::string_view kNoCommand = "no command given";
inline constexpr std::string_view kUnknownCommand = "unknown command ";
inline constexpr std::string_view kUnknownOption = "unknown option ";
inline constexpr std::string_view kUnexpectedArgument = "unexpected argument ";
// After the option's name.
inline constexpr std::string_view kGivenTwice = ": may be given once";
inline constexpr std::string_view kRequired = " is required";
inline constexpr std::string_view kExcludes = " excludes ";
// "--output: 1 required NAME missing".
inline constexpr std::string_view kValueMissingBefore = ": 1 required ";
inline constexpr std::string_view kValueMissingAfter = " missing";
// "Exactly 1 option from [PROFILE,--output] is required and 2 were given".
inline constexpr std::string_view kOneOfBefore = "Exactly 1 option from [";
inline constexpr std::string_view kOneOfAfter = "] is required";
inline constexpr std::string_view kAndBefore = " and ";
inline constexpr std::string_view kWereGiven = " were given";
// After the option's name and ": ", about its value.
inline constexpr std::string_view kEmptyValue = "must not be empty";
// After the value.
inline constexpr std::string_view kNotANumber = " is not a number";
inline constexpr std::string_view kNotIn = " not in ";
inline constexpr std::string_view kExportTakes = "export takes a profile and an output file";
inline constexpr std::string_view kExportOutputTakes = "export --output NAME takes one output file";
inline constexpr std::string_view kAssignTakes = "assign takes a profile, or --remove, with --output NAME";
inline constexpr std::string_view kIntervalRange = "--interval takes seconds from 0.001 to 3600";
inline constexpr std::string_view kDiffTakes = "diff takes two calibrations: profiles, .cal files or --output NAME";

// After a command's subject when its standard output fails.
inline constexpr std::string_view kUnwritten = ", standard output could not be written.";

} // namespace rampolo::cli_texts
