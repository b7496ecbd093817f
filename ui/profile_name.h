#pragma once

#include <QString>

namespace rampolo {

// How the Video Card and Curves windows name a profile or calibration file:
// by its file's name, which is what a person chose and sees in a file
// manager; the description inside it and the full path go in the tooltip.
// A profile that exists only as an X property's bytes has no file to name.
struct ProfileName {
    QString text;
    QString tooltip;
    // Its calibration in a sentence: "the calibration of Office.icc".
    QString calibration;
};

// `path` empty: the profile is in the X property. `description` empty: the
// profile has none, or it could not be read.
ProfileName profileName(const QString& path, const QString& description);

} // namespace rampolo
