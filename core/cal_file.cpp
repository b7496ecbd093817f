#include "cal_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <lcms2.h>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "file_access.h"
#include "whole_file.h"
#include "lcms_context.h"
#include "utf8_text.h"

namespace rampolo {

namespace {

// A calibration of 65,536 rows is about 3 MiB of text; nothing larger is one.
constexpr std::uint64_t kMaxCalibrationBytes = 8u * 1024 * 1024;
constexpr const char* kFields[] = {"RGB_I", "RGB_R", "RGB_G", "RGB_B"};

// LittleCMS's IT8 handle with its own context.
struct It8 {
    LcmsContext context;
    cmsHANDLE handle = nullptr;

    It8() = default;
    ~It8()
    {
        if (handle)
            cmsIT8Free(handle);
    }
    It8(const It8&) = delete;
    It8& operator=(const It8&) = delete;

    // The reader's first complaint; messages about text read from memory
    // start with its empty file name and a colon, left out here.
    std::string firstError() const
    {
        std::string_view words(context.firstError());
        while (!words.empty() && (words.front() == ':' || words.front() == ' '))
            words.remove_prefix(1);
        return std::string(words);
    }
};

LoadResult refused(std::string reason) { return {LoadOutcome::CalibrationFailed, std::move(reason)}; }

// Where a keyword occurs in the text, in any case (the CGATS reader matches
// keywords so), `prefix` being a character that must come before it.
std::vector<std::size_t> occurrences(std::string_view text, std::string_view keyword, char prefix = 0)
{
    std::vector<std::size_t> found;
    const std::size_t skip = prefix ? 1 : 0;
    for (std::size_t at = skip; at + keyword.size() <= text.size(); ++at) {
        if (prefix && text[at - 1] != prefix)
            continue;
        const bool same = std::equal(keyword.begin(), keyword.end(), text.begin() + at, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        if (same)
            found.push_back(at);
    }
    return found;
}

// True when `at` starts blanks, then 1 to 4 digits, then a blank, a line's end or the text's.
bool smallCountAt(std::string_view text, std::size_t at)
{
    std::size_t k = at;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t'))
        ++k;
    const std::size_t digits = k;
    while (k < text.size() && k - digits <= 4 && std::isdigit(static_cast<unsigned char>(text[k])))
        ++k;
    const std::size_t count = k - digits;
    return count >= 1 && count <= 4 && (k == text.size() || std::isspace(static_cast<unsigned char>(text[k])));
}

// What no calibration file holds and LittleCMS's CGATS reader (2.14) must
// never be given, refused before the reader sees the text:
// - an include, which makes the reader open a path the file names: any
//   file on the machine, or a named pipe that never answers;
// - NUMBER_OF_FIELDS given twice: the reader sizes the field list by the
//   first value and the rows by the second, then reads past the list's end
//   (found by fuzz/cal_fuzzer.cpp);
// - NUMBER_OF_FIELDS that is not a plain count below 10,000: the reader
//   works out the field list's size in 32 bits, and a count of 2^29 wraps
//   it to a few bytes that the field names then overrun.
// A keyword inside a quoted string is refused too, which costs no real
// calibration anything.
std::optional<std::string> unsafeForTheReader(std::span<const std::uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!occurrences(text, "INCLUDE", '.').empty() || !occurrences(text, "INCLUDE", '$').empty())
        return "it asks to include another file, which a calibration never does";
    static constexpr std::string_view kFieldCount = "NUMBER_OF_FIELDS";
    const std::vector<std::size_t> counts = occurrences(text, kFieldCount);
    if (counts.size() > 1)
        return "it gives NUMBER_OF_FIELDS more than once";
    if (counts.size() == 1 && !smallCountAt(text, counts.front() + kFieldCount.size()))
        return "its NUMBER_OF_FIELDS is not a count below 10000";
    return std::nullopt;
}

// Argyll writes a double quote inside a string as two (a 15"" monitor's
// name in a description), which LittleCMS's reader takes for the string's
// end and then refuses the line. Each such pair becomes a single quote, as
// this program writes one, before the reader sees the text; comments and
// line ends are kept as they are.
std::string withArgyllQuotesReadable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inString = false, inComment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            inString = inComment = false;
        } else if (!inString && !inComment && c == '#') {
            inComment = true;
        } else if (!inComment && c == '"') {
            if (inString && i + 1 < text.size() && text[i + 1] == '"') {
                out += '\'';
                ++i;
                continue;
            }
            inString = !inString;
        }
        out += c;
    }
    return out;
}

// A declared count in words, whole when it is whole.
std::string declaredText(double count)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", count);
    return buf;
}

// A text as a CGATS string holds it for every reader: Argyll's ends the
// string at any double quote, so those become single quotes; control
// characters become blanks and bytes that are not UTF-8 question marks, so
// that no reader sees a line end or an encoding it must guess.
std::string cgatsString(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += c == '"' ? '\'' : c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text.substr(i));
        if (length == 0) {
            out += '?';
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// LittleCMS 2.14's writer writes a cell as "" (and still reports success)
// when memory ran out as it stored the cell's text: a written text is
// checked for 256 rows of 4 cells, none of them quoted, between BEGIN_DATA
// and END_DATA.
bool holdsEveryCell(std::string_view text)
{
    static constexpr std::string_view kBegin = "\nBEGIN_DATA\n", kEnd = "END_DATA\n";
    const std::size_t begin = text.find(kBegin);
    if (begin == std::string_view::npos)
        return false;
    std::string_view rest = text.substr(begin + kBegin.size());
    for (int row = 0; row < VcgtTable::kEntries; ++row) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos)
            return false;
        int cells = 0;
        bool inCell = false;
        for (const char c : rest.substr(0, end)) {
            if (c == '"')
                return false;
            const bool blank = c == ' ' || c == '\t';
            cells += !blank && !inCell;
            inCell = !blank;
        }
        if (cells != 4)
            return false;
        rest.remove_prefix(end + 1);
    }
    return rest == kEnd;
}

// A cell as a number; false when it is none (also NaN and infinities).
bool number(const char* text, double& value)
{
    if (!text)
        return false;
    const char* end = text + std::char_traits<char>::length(text);
    const auto r = std::from_chars(text, end, value);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// Where the next value on `line` starts, at or after `at`, or npos.
std::size_t nextValue(std::string_view line, std::size_t at) { return line.find_first_not_of(" \t", at); }

// The values on one line of the data: blank-separated words and quoted
// strings, up to a comment.
int valuesOn(std::string_view line)
{
    int values = 0;
    for (std::size_t at = nextValue(line, 0); at != std::string_view::npos && line[at] != '#';
         at = nextValue(line, at)) {
        ++values;
        if (line[at] == '"') {
            const std::size_t close = line.find('"', at + 1);
            at = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            at = line.find_first_of(" \t", at);
        }
    }
    return values;
}

// True when the first word of `line` is `keyword`, in any case.
bool startsWithKeyword(std::string_view line, std::string_view keyword)
{
    const std::size_t at = nextValue(line, 0);
    if (at == std::string_view::npos)
        return false;
    const std::string_view word = line.substr(at, line.find_first_of(" \t", at) - at);
    return word.size() == keyword.size() && std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           });
}

// LittleCMS's reader takes the data as one run of values whatever lines
// they are on: a row short of a value takes the next row's first, and the
// gap shows rows later (or as a value out of place). Every writer puts a row
// on a line of its own, so each line between BEGIN_DATA and END_DATA with
// values on it is counted here as the row a user counts, and one short or
// long of values is named by its own number.
std::optional<std::string> unevenRow(std::string_view text, int fields, char** names)
{
    if (fields <= 0)
        return std::nullopt;
    bool inData = false;
    int row = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!inData) {
            inData = startsWithKeyword(line, "BEGIN_DATA");
            continue;
        }
        if (startsWithKeyword(line, "END_DATA"))
            break;
        const int values = valuesOn(line);
        if (values == 0)
            continue;
        ++row;
        if (values < fields)
            return "row " + std::to_string(row) + " has no number for " +
                   (names && names[values] ? names[values] : "field " + std::to_string(values + 1));
        if (values > fields)
            return "row " + std::to_string(row) + " has " + std::to_string(values) + " values for " +
                   std::to_string(fields) + " fields";
    }
    return std::nullopt;
}

} // namespace

bool isCalibrationFileName(std::string_view path)
{
    if (path.size() < 4)
        return false;
    std::string tail(path.substr(path.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".cal";
}

LoadResult loadCalibrationFromMemory(std::span<const std::uint8_t> bytes, VcgtTable& table, LoadDetails* details)
try {
    if (bytes.empty())
        return refused("the file is empty");
    if (bytes.size() > kMaxCalibrationBytes)
        return refused("larger than 8 MiB, more than any calibration");
    if (std::optional<std::string> unsafe = unsafeForTheReader(bytes))
        return refused(std::move(*unsafe));
    std::string readable;
    if (const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        text.find("\"\"") != std::string_view::npos) {
        readable = withArgyllQuotesReadable(text);
        bytes = std::span(reinterpret_cast<const std::uint8_t*>(readable.data()), readable.size());
    }
    It8 it8;
    if (!it8.context.get())
        return refused(systemErrorText(ENOMEM));
    it8.handle = cmsIT8LoadFromMem(it8.context.get(), bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (!it8.handle)
        return refused(it8.firstError().empty() ? "not a CGATS file" : "not a CGATS file: " + it8.firstError());
    const char* sheet = cmsIT8GetSheetType(it8.handle);
    if (!sheet || std::string_view(sheet).substr(0, 3) != "CAL") {
        // The reader makes up a sheet type for a text that names none.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::size_t first = text.find_first_not_of(" \t\r\n");
        while (first != std::string_view::npos && text[first] == '#') // comment lines before it
            first = text.find_first_not_of(" \t\r\n", text.find('\n', first));
        const bool named =
            sheet && *sheet && first != std::string_view::npos && text.substr(first).rfind(sheet, 0) == 0;
        return refused(named ? std::string("not a calibration file (its sheet type is ") + sheet + ")"
                             : std::string("not a calibration file (it names no sheet type; a calibration file "
                                           "starts with CAL)"));
    }
    int column[4];
    for (int f = 0; f < 4; ++f) {
        column[f] = cmsIT8FindDataFormat(it8.handle, kFields[f]);
        if (column[f] < 0)
            return refused(std::string("it has no ") + kFields[f] + " field");
    }
    // The rows are those the reader holds, never more than the text can
    // hold (a row is at least four numbers and their blanks): a declared
    // count sizes nothing. The reader itself takes the count as an integer
    // prefix, so NUMBER_OF_SETS "1e7" gives it one row where a number would
    // be ten million.
    const double declared = cmsIT8GetPropertyDbl(it8.handle, "NUMBER_OF_SETS");
    if (!(declared >= 2))
        return refused("it has fewer than 2 rows");
    char** names = nullptr;
    const int fields = cmsIT8EnumDataFormat(it8.handle, &names);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (std::optional<std::string> uneven = unevenRow(text, fields, names))
        return refused(std::move(*uneven));
    const double mostRows = static_cast<double>(bytes.size() / 8);
    std::vector<double> at;
    std::array<std::vector<double>, kChannelCount> curves;
    for (int r = 0; r < declared; ++r) {
        if (r >= mostRows || !cmsIT8GetDataRowCol(it8.handle, r, column[0]))
            return refused("it has fewer rows than it declares (" + std::to_string(r) + " of " +
                           declaredText(declared) + ")");
        for (int f = 0; f < 4; ++f) {
            double v = 0;
            if (!number(cmsIT8GetDataRowCol(it8.handle, r, column[f]), v))
                return refused("row " + std::to_string(r + 1) + " has no number for " + kFields[f]);
            if (v < 0.0 || v > 1.0)
                return refused("row " + std::to_string(r + 1) + ": " + kFields[f] + " is outside 0 to 1");
            (f == 0 ? at : curves[f - 1]).push_back(v);
        }
        if (r > 0 && !(at[r] > at[r - 1]))
            return refused("RGB_I does not rise at row " + std::to_string(r + 1));
    }
    const int rows = static_cast<int>(at.size());
    constexpr double kEnds = 1e-6;
    // Half a unit in the 7th significant digit of the smallest step, 1/255.
    constexpr double kSameInput = 5e-7;
    if (at.front() > kEnds || at.back() < 1.0 - kEnds)
        return refused("RGB_I runs from " + std::to_string(at.front()) + " to " + std::to_string(at.back()) +
                       ", not from 0 to 1");

    VcgtTable::Values values{};
    for (const Channel c : kChannels) {
        std::size_t k = 0;
        for (int i = 0; i < VcgtTable::kEntries; ++i) {
            const double x = i / 255.0;
            while (k + 2 < at.size() && at[k + 1] < x)
                ++k;
            double t = std::clamp((x - at[k]) / (at[k + 1] - at[k]), 0.0, 1.0);
            // A row written for this very input (RGB_I = i/255 with 7
            // significant digits, as Argyll and we write them) is taken as
            // it is: interpolating over the rounding of RGB_I moved values by
            // up to 0.8 of a unit, so a file did not always read back exactly.
            if (std::abs(x - at[k]) < kSameInput)
                t = 0.0;
            else if (std::abs(at[k + 1] - x) < kSameInput)
                t = 1.0;
            const double v = curves[c][k] + (curves[c][k + 1] - curves[c][k]) * t;
            values[static_cast<std::size_t>(VcgtTable::kEntries * c + i)] =
                static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
        }
    }
    if (details) {
        details->form = VcgtForm{};
        details->form.type = VcgtForm::Type::CalFile;
        details->form.channels = kChannelCount;
        details->form.entries = rows;
        details->form.converted = true;
        const char* descriptor = cmsIT8GetProperty(it8.handle, "DESCRIPTOR");
        details->description = descriptor ? descriptor : "";
    }
    table = VcgtTable::fromValues(values);
    return {LoadOutcome::Loaded, {}};
} catch (const std::bad_alloc&) {
    return refused(systemErrorText(ENOMEM));
}

LoadResult loadCalibrationFile(const std::filesystem::path& path, VcgtTable& table, LoadDetails* details)
try {
    std::string reason;
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, kMaxCalibrationBytes, "larger than 8 MiB, more than any calibration", bytes, reason))
        return refused(reason);
    return loadCalibrationFromMemory(bytes, table, details);
} catch (const std::bad_alloc&) {
    return refused(systemErrorText(ENOMEM));
}

std::string calibrationText(const VcgtTable& table, std::string_view description, std::string* failure)
try {
    It8 it8;
    it8.handle = it8.context.get() ? cmsIT8Alloc(it8.context.get()) : nullptr;
    auto failed = [&]() -> std::string {
        if (failure)
            *failure = it8.firstError().empty() ? systemErrorText(ENOMEM) : it8.firstError();
        return {};
    };
    if (!it8.handle)
        return failed();
    cmsHANDLE h = it8.handle;
    const std::string descriptor = cgatsString(description);
    char created[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(created, sizeof created, "%a %b %d %H:%M:%S %Y", std::localtime(&now));
    // Every step allocates; the first that fails fails the text.
    bool made = cmsIT8SetSheetType(h, "CAL") && cmsIT8SetPropertyStr(h, "DESCRIPTOR", descriptor.c_str()) &&
                cmsIT8SetPropertyStr(h, "ORIGINATOR", "Rampolo") && cmsIT8SetPropertyStr(h, "CREATED", created) &&
                cmsIT8SetPropertyStr(h, "DEVICE_CLASS", "DISPLAY") && cmsIT8SetPropertyStr(h, "COLOR_REP", "RGB") &&
                cmsIT8SetPropertyDbl(h, "NUMBER_OF_FIELDS", 4) &&
                cmsIT8SetPropertyDbl(h, "NUMBER_OF_SETS", VcgtTable::kEntries);
    for (int f = 0; f < 4; ++f)
        made = made && cmsIT8SetDataFormat(h, f, kFields[f]);
    // Seven significant digits keep every 16-bit value exact.
    cmsIT8DefineDblFormat(h, "%.7g");
    for (int i = 0; i < VcgtTable::kEntries; ++i) {
        made = made && cmsIT8SetDataRowColDbl(h, i, 0, i / 255.0);
        for (const Channel c : kChannels)
            made = made && cmsIT8SetDataRowColDbl(h, i, 1 + c, table.value(c, i) / 65535.0);
    }
    cmsUInt32Number size = 0;
    if (!made || !cmsIT8SaveToMem(h, nullptr, &size) || size == 0)
        return failed();
    std::string text(size, '\0');
    if (!cmsIT8SaveToMem(h, text.data(), &size))
        return failed();
    text.resize(std::strlen(text.c_str()));
    if (!holdsEveryCell(text))
        return failed();
    return text;
} catch (const std::bad_alloc&) {
    if (failure)
        *failure = systemErrorText(ENOMEM);
    return {};
}

WriteResult writeCalibrationFile(const std::filesystem::path& path, const VcgtTable& table,
                                 std::string_view description, const FileOps& ops)
{
    std::string failure;
    const std::string text = calibrationText(table, description, &failure);
    if (text.empty())
        return {WriteError::CouldNotWrite, "the calibration text could not be made: " + failure};
    return writeFileDurably(path, text, ops);
}

} // namespace rampolo
