#pragma once

#include <QString>

#include "output_status.h"
#include "profile_name.h"

namespace rampolo {

struct ProfileOnShow;

// The output's assigned profile in these windows' words (profile_name.h);
// for a status that has one.
ProfileName assignedName(const display::OutputStatus& status);

// The profile on show in these windows' words; by its title when it has no file.
ProfileName onShowName(const ProfileOnShow& profile);

} // namespace rampolo
