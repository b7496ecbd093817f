#include "vcgt_table.h"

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

double entryGamma(double p, double lnX, std::uint16_t value)
{
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const double v = value / 65535.0;
    const double d = p - v;
    std::int32_t n = lowest;
    if (d > 0.0) {
        const double scaled = std::log(d) / lnX * 100.0 + 0.5;
        // Truncation toward zero must land inside the 32-bit range; anything
        // else (infinite, NaN, too large) takes the lowest value.
        if (std::isfinite(scaled)) {
            const double t = std::trunc(scaled);
            if (t >= -2147483648.0 && t <= 2147483647.0)
                n = static_cast<std::int32_t>(t);
        }
    }
    return n / 100.0;
}

void padLeft(std::string& out, std::size_t start, std::size_t width)
{
    const std::size_t len = out.size() - start;
    if (len < width)
        out.insert(start, width - len, ' ');
}

} // namespace

void appendDecimal(std::string& out, unsigned v)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendHex(std::string& out, unsigned v)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    for (char* c = buf; c != r.ptr; ++c)
        out.push_back(*c >= 'a' ? static_cast<char>(*c - 'a' + 'A') : *c);
}

void appendFixed2(std::string& out, double v)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    if (r.ec == std::errc())
        out.append(buf, r.ptr);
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
        gamma_[c][0] = 0.0;
        gamma_[c][kEntries - 1] = 0.0;
        for (int i = 1; i < kEntries - 1; ++i)
            gamma_[c][i] = entryGamma(terms.p[i], terms.lnX[i], values_[kEntries * c + i]);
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
        cells[3 + 3 * c] = gammaText(gamma(c, row));
    }
    return cells;
}

} // namespace rampolo
