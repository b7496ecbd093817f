#pragma once

#include <QString>

#include "profile_loading.h"

namespace rampolo {

// What a loaded file holds, for the path line's tooltip: its description, the
// calibration's form as stored and whether it was converted.
QString tagDetailsText(const LoadDetails& details);

// The path line's tooltip after a load: the full path, which a long line
// cuts short, then what the file holds.
QString pathTooltip(const QString& path, const LoadDetails& details);

} // namespace rampolo
