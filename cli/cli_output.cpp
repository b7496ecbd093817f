// What every rampolo-cli command prints: failure lines and the aligned
// table; the JSON is cli_json's.
#include "cli_output.h"

#include <algorithm>
#include <array>

#include "cal_file.h"
#include "messages.h"
#include "table_text.h"
#include "utf8_path.h"

namespace rampolo {

std::string fileBytes(const VcgtTable& table, const FileFormat& format, std::string_view description)
{
    return format.calibration ? calibrationText(table, description) : exportBytes(table, format.encoding);
}

WriteResult writeFile(const std::string& path, const VcgtTable& table, const FileFormat& format,
                      std::string_view description)
{
    return writeFileDurably(utf8Path(path), fileBytes(table, format, description));
}

int writeTarget(const std::string& target, const VcgtTable& table, const FileFormat& format,
                std::string_view description, std::ostream& out, std::ostream& err)
{
    if (target == "-") {
        const std::string bytes = fileBytes(table, format, description);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return 0;
    }
    const WriteResult result = writeFile(target, table, format, description);
    if (!result) {
        err << writeFailureLine(target, result) << "\n";
        return 1;
    }
    return 0;
}

std::string failureLine(std::string_view path, std::string_view text, std::string_view reason)
{
    return std::string(path) + ": " + oneLine(text, reason);
}

bool loadOrReport(const std::string& path, VcgtTable& table, std::string& failure, LoadDetails* details)
{
    const LoadResult result = loadAny(utf8Path(path), table, details);
    if (!result)
        failure = failureLine(path, loadFailureText(result.outcome), result.reason);
    return static_cast<bool>(result);
}

bool loadOrReport(const std::string& path, VcgtTable& table, std::ostream& err, LoadDetails* details)
{
    std::string failure;
    if (loadOrReport(path, table, failure, details))
        return true;
    err << failure << "\n";
    return false;
}

std::string writeFailureLine(std::string_view path, const WriteResult& result)
{
    return failureLine(path, writeFailureText(result.error), result.reason);
}

void printTable(const VcgtTable& table, std::ostream& out)
{
    std::array<std::array<std::string, kColumnCount>, VcgtTable::kEntries> rows;
    std::array<std::size_t, kColumnCount> width{};
    for (int k = 0; k < kColumnCount; ++k)
        width[k] = std::string_view(kTableColumns[k].heading).size();
    for (int i = 0; i < VcgtTable::kEntries; ++i) {
        for (int k = 0; k < kColumnCount; ++k) {
            char buf[kMaxCellChars];
            std::string cell(buf, writeCell(buf, table, i, k, CellStyle::Plain));
            width[k] = std::max(width[k], cell.size());
            rows[i][k] = std::move(cell);
        }
    }
    auto emit = [&](auto cellAt) {
        std::string line;
        for (std::size_t k = 0; k < width.size(); ++k) {
            const std::string_view cell = cellAt(k);
            if (k > 0)
                line += "  ";
            line.append(width[k] - cell.size(), ' ');
            line += cell;
        }
        line += '\n';
        out << line;
    };
    emit([&](std::size_t k) { return std::string_view(kTableColumns[k].heading); });
    for (const auto& row : rows)
        emit([&](std::size_t k) { return std::string_view(row[k]); });
    out << "\nGamma [128]";
    for (const Channel c : kChannels)
        out << "  " << kChannelNames[c] << " " << table.midpointText(c);
    out << "\n";
}

} // namespace rampolo
