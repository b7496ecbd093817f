/*
 * Holds the program's version and description as compile-time text constants.
 */
#pragma once

namespace rampolo {

inline constexpr const char* kVersion = "1.2.0.0";
inline constexpr const char* kDescription = "Extract and display the VCGT values of an ICC/ICM profile file";

} // namespace rampolo
