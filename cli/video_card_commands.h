#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "cli_output.h"
#include "comparison.h"
#include "video_card.h"

namespace rampolo {

// rampolo-cli's commands on the video card's loaded ramps (commands.h
// declares displays, verify, apply and reset). The card is the one of this
// session (display::openVideoCard) unless a test puts another in its place.

// show --output NAME [--json] and export --output NAME OUT|-.
int showOutputCommand(const std::string& name, bool json, std::ostream& out, std::ostream& err);
int exportOutputCommand(const std::string& name, const std::string& target, const FileFormat& format, std::ostream& out,
                        std::ostream& err);

// The ramp an output holds; false with a line on standard error.
bool readOutputRamp(const std::string& name, VideoRamp& ramp, std::ostream& err);
// Largest difference, its index and the RMS per channel, a line each.
void printComparisonFigures(const Comparison& comparison, std::ostream& out);

// The video card of this session; null with a line on standard error. A
// display server that does not accept the connection within a few seconds
// ends the tool with the reason (connect_watchdog.h).
std::unique_ptr<display::VideoCard> openSessionVideoCard(std::ostream& err);
// The same for a keeper, which waits for a server that does not answer (one
// stopped or hung) with a growing pause, saying so through `log`, rather
// than ending; any other failure is a line on standard error and null.
std::unique_ptr<display::VideoCard> waitForSessionVideoCard(std::ostream& err,
                                                            const std::function<void(const std::string&)>& log);

using VideoCardOpener = std::function<std::unique_ptr<display::VideoCard>(std::string& reason)>;
// Puts `opener` in the place of the session's card; an empty one restores it.
void setVideoCardOpener(VideoCardOpener opener);

} // namespace rampolo
