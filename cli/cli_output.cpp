// What every rampolo-cli command prints: failure lines, the aligned table
// and the JSON object.
#include "cli_output.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "cal_file.h"
#include "messages.h"
#include "number_format.h"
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

// JSON strings carry UTF-8; bytes of a path that are not valid UTF-8 become
// U+FFFD so the output stays valid JSON.
void appendJsonString(std::string& out, std::string_view s)
{
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool valid = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (valid && len == 3) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            valid = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (valid && len == 4) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            valid = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (valid) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

void appendDecimal(std::string& out, unsigned v)
{
    char buf[16];
    out.append(buf, writeDecimal(buf, v));
}

void appendNumber(std::string& out, double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string formJson(const VcgtForm& form)
{
    if (form.type == VcgtForm::Type::CalFile) {
        std::string json = "{\"type\": \"cal\", \"entries\": ";
        appendDecimal(json, static_cast<unsigned>(form.entries));
        return json + "}";
    }
    std::string json;
    if (form.type == VcgtForm::Type::Table) {
        json += "{\"type\": \"table\", \"channels\": ";
        appendDecimal(json, static_cast<unsigned>(form.channels));
        json += ", \"entries\": ";
        appendDecimal(json, static_cast<unsigned>(form.entries));
        json += ", \"entrySize\": ";
        appendDecimal(json, static_cast<unsigned>(form.entrySize));
        json += "}";
    } else {
        json += "{\"type\": \"formula\"";
        for (const Channel c : kChannels) {
            json += ", \"";
            json += kChannelNames[c];
            json += "\": {\"gamma\": ";
            appendNumber(json, form.formula[c].gamma);
            json += ", \"min\": ";
            appendNumber(json, form.formula[c].min);
            json += ", \"max\": ";
            appendNumber(json, form.formula[c].max);
            json += "}";
        }
        json += "}";
    }
    return json;
}

void printJson(std::string_view path, const VcgtTable& table, std::string_view form, std::ostream& out)
{
    std::string json = "{\"path\": ";
    if (path.empty())
        json += "null";
    else
        appendJsonString(json, path);
    json += ", \"form\": ";
    json += form;
    auto channels = [&](const char* key, auto element) {
        json += ", \"";
        json += key;
        json += "\": {";
        for (const Channel c : kChannels) {
            json += c != Red ? ", \"" : "\"";
            json += kChannelNames[c];
            json += "\": [";
            for (int i = 0; i < VcgtTable::kEntries; ++i) {
                if (i)
                    json += ", ";
                element(c, i);
            }
            json += "]";
        }
        json += "}";
    };
    channels("values", [&](int c, int i) { appendDecimal(json, table.value(c, i)); });
    // An entry without a gamma (the table's "---") is null.
    channels("gamma", [&](int c, int i) {
        if (!table.hasGamma(c, i)) {
            json += "null";
            return;
        }
        char buf[kMaxCellChars];
        json.append(buf, writeHundredthsFixed(buf, table.gammaHundredths(c, i)));
    });
    json += ", \"midpoint\": {";
    for (const Channel c : kChannels) {
        json += c != Red ? ", \"" : "\"";
        json += kChannelNames[c];
        json += "\": ";
        if (table.gammaHundredths(c, VcgtTable::kMidpointIndex) < 0)
            json += "null";
        else
            appendJsonString(json, table.midpointText(c));
    }
    json += "}}\n";
    out << json;
}

} // namespace rampolo
