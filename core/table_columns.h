#pragma once

#include <array>
#include <cstdint>

#include "channels.h"

namespace rampolo {

// The ten columns of a calibration table, as the table view, rampolo-cli
// and the CSV file show them: the index, then hex, decimal and gamma for
// each channel.
enum class ColumnKind { Index, Hex, Decimal, Gamma };

struct TableColumn {
    const char* heading;
    ColumnKind kind;
    int channel; // unused for the index
};

inline constexpr int kColumnCount = 10;
inline constexpr std::array<TableColumn, kColumnCount> kTableColumns = {{
    {"Index", ColumnKind::Index, 0},
    {"R hex", ColumnKind::Hex, Red},
    {"R dec", ColumnKind::Decimal, Red},
    {"R gamma", ColumnKind::Gamma, Red},
    {"G hex", ColumnKind::Hex, Green},
    {"G dec", ColumnKind::Decimal, Green},
    {"G gamma", ColumnKind::Gamma, Green},
    {"B hex", ColumnKind::Hex, Blue},
    {"B dec", ColumnKind::Decimal, Blue},
    {"B gamma", ColumnKind::Gamma, Blue},
}};

} // namespace rampolo
