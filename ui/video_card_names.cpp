/*
 * Builds the ProfileName for an output's assigned profile or the one on show, from its path where
 * there is one.
 */
#include "video_card_names.h"

#include "ui_texts.h"
#include "video_card_window.h"

namespace rampolo {

ProfileName assignedName(const display::OutputStatus& s)
{
    // A profile whose calibration did not load has no `expected`: its description goes in empty.
    return profileName(QString::fromStdString(s.profile->path),
                       s.expected ? QString::fromStdString(s.expected->description) : QString());
}

ProfileName onShowName(const ProfileOnShow& profile)
{
    if (profile.path.isEmpty())
        return {profile.title, {}, QString::fromLatin1(texts::kCalibrationOf).arg(profile.title)};
    return profileName(profile.path, {});
}

} // namespace rampolo
