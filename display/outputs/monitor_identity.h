#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "edid.h"
#include "video_card.h"

namespace rampolo::display {

// How a monitor is told from others, whatever port it is plugged into, so
// that what was assigned to it follows it.

// "edid:" with the maker's letters and the product code in hexadecimal (as
// Windows' device ids have them: DEL40F4), the serial number as eight
// hexadecimal digits and, when the monitor has one, its serial text:
// "edid:DEL40F4-4C4E3031-7MT0186K1LNL". Bytes of the text outside printable
// ASCII, spaces and '%' are written as %XX, so the id is plain ASCII and two
// texts never meet in one id.
std::string monitorIdOf(const EdidIdentity& identity);

// The id of a monitor known only by the output it is on: "output:NAME".
std::string outputMonitorId(const std::string& outputName);

// Fills in the monitor fields of `output` from the output's EDID (empty when
// it has none). Without a usable EDID the id is `fallbackId`, or
// "output:NAME" when that is empty, and monitorProblem says why.
void identifyMonitor(Output& output, std::span<const std::uint8_t> edid, const std::string& fallbackId = {});

// Monitors of one model that carry no serial at all share an id; each of
// them gets its output's name after an '@', so that each keeps its own
// assignment for as long as it stays on that port.
void separateTwins(std::vector<Output>& outputs);

} // namespace rampolo::display
