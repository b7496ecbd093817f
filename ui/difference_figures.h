#pragma once

#include <QString>

#include "vcgt_table.h"

namespace rampolo {

// The figures above the Difference tab's plot, one line per channel, in the
// plot's own terms: `compared` minus `onShow` in 16-bit units, the largest
// difference with its sign (the first index where its size is largest) and
// the root mean square: "red    largest -19840 (-0.3027) at 255, rms 11457.3
// (0.1748)". The core's figures give sizes alone, as rampolo-cli prints them.
QString differenceFigures(const VcgtTable& onShow, const VcgtTable& compared);

} // namespace rampolo
