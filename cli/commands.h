#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli_output.h"
#include "night_light.h"

namespace rampolo {

// What each of rampolo-cli's commands was asked, as its options and
// arguments were declared and parsed (cli.cpp), and the commands themselves.
// Each returns the exit status: 0 done, 1 a failure, said on `err`, one line
// each. Usage is checked before they run; they never print it.

// show PROFILE | show --output NAME
struct ShowRequest {
    std::string profile;
    std::string output;
    bool json = false;
};
int showCommand(const ShowRequest& request, std::ostream& out, std::ostream& err);

// export PROFILE OUT | export --output NAME OUT | export --to DIR PROFILE...
struct ExportRequest {
    std::vector<std::string> files;
    std::string output;
    std::string folder;
    FileFormat format;
};
int exportCommand(const ExportRequest& request, std::ostream& out, std::ostream& err);

// diff A B, each side a file or (true) an output's name, in the order given.
struct DiffRequest {
    std::vector<std::pair<std::string, bool>> sides;
    bool json = false;
};
int diffCommand(const DiffRequest& request, std::ostream& out, std::ostream& err);

struct DisplaysRequest {
    bool json = false;
    bool names = false;
};
int displaysCommand(const DisplaysRequest& request, std::ostream& out, std::ostream& err);

// verify, apply and reset: a profile (none for reset) and an output, or
// every output for an empty name.
struct RampRequest {
    std::string profile;
    std::string output;
};
int verifyCommand(const RampRequest& request, std::ostream& out, std::ostream& err);
int applyCommand(const RampRequest& request, std::ostream& out, std::ostream& err);
int resetCommand(const RampRequest& request, std::ostream& out, std::ostream& err);

// keep [--output NAME]... [--interval SECONDS] | keep --install | keep --uninstall
struct KeepRequest {
    std::vector<std::string> outputs;
    std::chrono::milliseconds interval{2000};
    bool install = false;
    bool uninstall = false;
};
int keepCommand(const KeepRequest& request, std::ostream& out, std::ostream& err);

// assign PROFILE --output NAME | assign --remove --output NAME
struct AssignRequest {
    std::string profile;
    std::string output;
    bool remove = false;
};
int assignCommand(const AssignRequest& request, std::ostream& out, std::ostream& err);

// night KELVIN | off | --from --to [--temperature] | --location [--temperature] | nothing
struct NightRequest {
    std::string value; // KELVIN or "off"
    std::string from, to, location, temperature;
    // As read from those (cli.cpp): the settings to make, or none to show them.
    std::optional<NightLightSettings> settings;
    bool temperatureGiven = false;
};
int nightCommand(const NightRequest& request, std::ostream& out, std::ostream& err);

} // namespace rampolo
