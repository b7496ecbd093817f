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


} // namespace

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

#if defined(__x86_64__) && defined(__GNUC__)
// Libraries built for AVX (Qt among them) may return with the upper halves
// of the vector registers dirty; the SSE arithmetic below then pays a stall
// on every instruction, ten times the cost of the whole evaluation.
__attribute__((target("avx"))) static void clearUpperVectorState() { __builtin_ia32_vzeroupper(); }
static void leaveAvxState()
{
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        clearUpperVectorState();
}
#else
static void leaveAvxState() {}
#endif

void VcgtTable::evaluate()
{
    leaveAvxState();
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

std::string VcgtTable::cellText(int row, int column) const
{
    // "%4u " for the index, "%4X " and "%5u " for the values, the gamma text.
    char buf[24];
    if (column % 3 == 0 && column != 0)
        return std::string(buf, writeGammaText(buf, (column - 1) / 3, row));
    unsigned v = static_cast<unsigned>(row);
    int width = 4;
    bool hex = false;
    if (column != 0) {
        v = value((column - 1) / 3, row);
        hex = (column - 1) % 3 == 0;
        width = hex ? 4 : 5;
    }
    char digits[12];
    char* const end = hex ? writeHex(digits, v) : writeDecimal(digits, v);
    const int len = static_cast<int>(end - digits);
    const int pad = std::max(width - len, 0);
    std::memset(buf, ' ', static_cast<std::size_t>(pad));
    std::memcpy(buf + pad, digits, static_cast<std::size_t>(len));
    buf[pad + len] = ' ';
    return std::string(buf, static_cast<std::size_t>(pad + len + 1));
}

VcgtTable::RowTexts VcgtTable::cellTexts(int row) const
{
    RowTexts cells;
    for (int column = 0; column < kColumnCount; ++column)
        cells[column] = cellText(row, column);
    return cells;
}
} // namespace rampolo
