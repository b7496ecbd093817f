#pragma once

#include <QString>
#include <memory>

#include "video_card.h"

namespace rampolo {

// The video card of this session, through the module in `folder` (the
// program's own), loaded on the first call and kept. Null with the reason,
// the module's own when it cannot be loaded.
std::unique_ptr<display::VideoCard> openVideoCardFrom(const QString& folder, QString& reason);

// Makes the profile file colord's default for the output, through the same
// module; false with the reason.
bool assignColordProfileFrom(const QString& folder, const QString& output, const QString& profile, QString& reason);

} // namespace rampolo
