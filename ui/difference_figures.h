#pragma once

#include <QFont>
#include <QString>

#include "vcgt_table.h"

namespace rampolo {

// The figures above the Difference tab's plot, one line per channel, in the
// plot's own terms: `compared` minus `onShow` in 16-bit units, the largest
// difference with its sign (the first index where its size is largest) and
// the root mean square: "red    largest -19840 (-0.3027) at 255, rms 11457.3
// (0.1748)". The core's figures give sizes alone, as rampolo-cli prints them.
// Each field is padded to its widest, so that in figuresFont() the lines'
// figures stand in columns.
QString differenceFigures(const VcgtTable& onShow, const VcgtTable& compared);

// The fixed-pitch font figures padded into columns are shown in, wherever
// they are shown: in a proportional font no padding lines them up.
QFont figuresFont();

} // namespace rampolo
