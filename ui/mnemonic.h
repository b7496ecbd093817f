#pragma once

#include <QString>

namespace rampolo {

// `caption` with `key` marked as its Alt+letter: an ampersand before the
// first occurrence of that letter, in the case given.
QString withMnemonic(const char* caption, char key);

} // namespace rampolo
