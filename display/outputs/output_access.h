#pragma once

#include <string>
#include <vector>

#include "video_card.h"

namespace rampolo::display {

// The one way from an output's name to the output and its ramp, for the
// tool and both windows alike.

// The output named `name` among `outputs` (one listing of the card). False
// with the reason when there is no such connected output or it is switched
// off.
bool findOutput(const std::vector<Output>& outputs, const std::string& name, Output& found, std::string& reason);

// "DP-1, DP-2 (switched off)": the names of a listing's outputs, or "none".
std::string connectedNames(const std::vector<Output>& outputs);

// The outputs a command acts on: the one named, or (for an empty name) every
// connected output that is switched on. False with the reason when that
// leaves none.
bool chooseOutputs(const std::vector<Output>& outputs, const std::string& name, std::vector<Output>& chosen,
                   std::string& reason);

// The ramp the output holds; false with the reason.
bool readOutputRamp(VideoCard& card, const Output& output, VideoRamp& ramp, std::string& reason);

// Loads `ramp` into `output` and reads it back: true when the card holds it
// within 1/255, as far as calibration goes. A card that quietly keeps
// another ramp is reported as refusing. `heldBits`, when given, gets the
// precision the card kept: 16 when it holds the ramp within 2/65535, fewer
// for a card that rounds (Wine's GDI keeps 8).
bool loadAndCheck(VideoCard& card, const Output& output, const VideoRamp& ramp, std::string& reason,
                  int* heldBits = nullptr);

// "read back identical", or "read back within 1/255 (held to 8 bits)".
std::string readBackText(int heldBits);

// An output's name with those that share its CRTC: "DP-1+DP-2".
std::string outputLabel(const Output& output);

// "DUMMY0 (DELL U2415)": an output and the monitor on it, as log lines and
// listings name them.
std::string outputAndMonitor(const Output& output);
// "DELL U2415 (serial 1001)", "DELL U2415", "(serial 1001)" or "", as the
// monitor's EDID allows.
std::string monitorWords(const Output& output);
// "DUMMY0 (DELL U2415, serial 1001)": the same, telling twins apart.
std::string outputAndMonitorSerial(const Output& output);

} // namespace rampolo::display
