#include "vcgt_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace rampolo {

namespace {

// x = i / 255, p = x^2.2 + x and ln x depend only on the index, so they are
// worked out once; the arithmetic is exactly that of the per-entry formula.
struct IndexTerms {
    std::array<double, VcgtTable::kEntries> p{};
    std::array<double, VcgtTable::kEntries> lnX{};
    IndexTerms()
    {
        for (int i = 1; i < VcgtTable::kEntries - 1; ++i) {
            const double x = i * 257.0 / 65535.0;
            p[i] = std::pow(x, 2.2) + x;
            lnX[i] = std::log(x);
        }
    }
};

const IndexTerms& indexTerms()
{
    static const IndexTerms terms;
    return terms;
}

std::int32_t entryHundredths(double p, double lnX, std::uint16_t value)
{
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const double v = value / 65535.0;
    const double d = p - v;
    std::int32_t n = lowest;
    if (d > 0.0) {
        const double scaled = std::log(d) / lnX * 100.0 + 0.5;
        // Truncation toward zero must land inside the 32-bit range; anything
        // else (infinite, NaN, too large) takes the lowest value.
        // The conversion truncates toward zero; it is defined exactly when
        // the truncated value fits, i.e. for -2^31 - 1 < scaled < 2^31. NaN
        // fails both comparisons.
        if (scaled > -2147483649.0 && scaled < 2147483648.0)
            n = static_cast<std::int32_t>(scaled);
    }
    return n;
}

void padLeft(std::string& out, std::size_t start, std::size_t width)
{
    const std::size_t len = out.size() - start;
    if (len < width)
        out.insert(start, width - len, ' ');
}

} // namespace

char* writeDecimal(char* out, unsigned v)
{
    char reversed[10];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        *out++ = reversed[--n];
    return out;
}

char* writeHex(char* out, unsigned v)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    char reversed[8];
    int n = 0;
    do {
        reversed[n++] = digits[v & 15];
        v >>= 4;
    } while (v != 0);
    while (n > 0)
        *out++ = reversed[--n];
    return out;
}

char* writeFixed2(char* out, double v)
{
    // Every gamma is a whole number of hundredths (n / 100.0 for a 32-bit n),
    // and for those "%1.2f" always prints n's digits with the point moved, so
    // they are written from the integer. Anything else goes the long way.
    const double hundredths = v * 100.0;
    if (std::isfinite(hundredths) && std::fabs(hundredths) < 9.0e15) {
        const double n = std::nearbyint(hundredths);
        if (std::fabs(hundredths - n) < 1e-6 * std::max(1.0, std::fabs(n)) && n / 100.0 == v) {
            const auto whole = static_cast<unsigned long long>(std::fabs(n));
            if (std::signbit(v))
                *out++ = '-';
            out = std::to_chars(out, out + 24, whole / 100).ptr;
            *out++ = '.';
            *out++ = static_cast<char>('0' + whole % 100 / 10);
            *out++ = static_cast<char>('0' + whole % 10);
            return out;
        }
    }
    const auto r = std::to_chars(out, out + kFixed2MaxChars, v, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? r.ptr : out;
}

void appendDecimal(std::string& out, unsigned v)
{
    char buf[16];
    out.append(buf, writeDecimal(buf, v));
}

void appendHex(std::string& out, unsigned v)
{
    char buf[16];
    out.append(buf, writeHex(buf, v));
}

void appendFixed2(std::string& out, double v)
{
    char buf[kFixed2MaxChars];
    out.append(buf, writeFixed2(buf, v));
}

void VcgtTable::decode()
{
    for (int k = 0; k < kValueCount; ++k)
        values_[k] = static_cast<std::uint16_t>(buffer_[2 * k] * 256 + buffer_[2 * k + 1]);
}

void VcgtTable::evaluate()
{
    const IndexTerms& terms = indexTerms();
    for (int c = 0; c < kChannels; ++c) {
        hundredths_[c][0] = 0;
        hundredths_[c][kEntries - 1] = 0;
        for (int i = 1; i < kEntries - 1; ++i)
            hundredths_[c][i] = entryHundredths(terms.p[i], terms.lnX[i], values_[kEntries * c + i]);
        for (int i = 0; i < kEntries; ++i)
            gamma_[c][i] = hundredths_[c][i] / 100.0;
        midpoint_[c] = gamma_[c][kMidpointIndex];
    }
}

char* VcgtTable::writeGammaText(char* out, int channel, int index) const
{
    // gamma <= 0 exactly when its hundredths are.
    const std::int32_t n = hundredths_[channel][index];
    if (n <= 0)
        return std::copy_n("---", 3, out);
    out = writeDecimal(out, static_cast<unsigned>(n / 100));
    *out++ = '.';
    *out++ = static_cast<char>('0' + n % 100 / 10);
    *out++ = static_cast<char>('0' + n % 10);
    return out;
}

std::string VcgtTable::gammaText(double gamma)
{
    if (gamma <= 0.0)
        return "---";
    std::string s;
    appendFixed2(s, gamma);
    return s;
}

std::string VcgtTable::midpointText(int channel) const
{
    std::string s;
    appendFixed2(s, midpoint_[channel]);
    return s;
}

VcgtTable::RowTexts VcgtTable::cellTexts(int row) const
{
    RowTexts cells;
    cells[0].reserve(8);
    appendDecimal(cells[0], static_cast<unsigned>(row));
    padLeft(cells[0], 0, 4);
    cells[0].push_back(' ');
    for (int c = 0; c < kChannels; ++c) {
        const unsigned v = value(c, row);
        std::string& hex = cells[1 + 3 * c];
        appendHex(hex, v);
        padLeft(hex, 0, 4);
        hex.push_back(' ');
        std::string& dec = cells[2 + 3 * c];
        appendDecimal(dec, v);
        padLeft(dec, 0, 5);
        dec.push_back(' ');
        char buf[16];
        cells[3 + 3 * c].assign(buf, writeGammaText(buf, c, row));
    }
    return cells;
}

} // namespace rampolo
