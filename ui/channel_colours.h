#pragma once

#include <QColor>
#include <array>

#include "channels.h"

namespace rampolo {

// Each channel's colour, in two shades for the two backgrounds it meets.
// The read-outs draw bright text on dark grey, where green needs its full
// strength (245) to be read; the plots draw lines on white, where that green
// is too light to tell from the background, so it is darkened to 200. Red and
// blue read well on both.
inline const std::array<QColor, kChannelCount> kReadoutColours = {QColor(250, 20, 20), QColor(20, 245, 90),
                                                                  QColor(36, 160, 255)};
inline const std::array<QColor, kChannelCount> kPlotColours = {QColor(250, 20, 20), QColor(20, 200, 90),
                                                               QColor(36, 160, 255)};
inline const QColor kReadoutBackground(56, 56, 56);
inline const QColor kPathBackground(255, 255, 255);
inline const QColor kPathText(45, 55, 255);

} // namespace rampolo
