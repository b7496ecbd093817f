#include "vcgt_table.h"

#include <cmath>
#include <cstdint>

#include "vector_state.h"

namespace rampolo {

namespace {

// x = i / 255, p = x^2.2 + x and ln x depend only on the index, so they are
// worked out once per process; the arithmetic per entry is then exactly that
// of the formula, with one logarithm left.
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

// The effective gamma of one entry in hundredths: trunc(ln(p - v) / ln x *
// 100 + 0.5) as a 32-bit number, or kNoGamma when p - v <= 0 or the result
// is not a finite 32-bit number.
std::int32_t entryHundredths(double p, double lnX, std::uint16_t value)
{
    const double d = p - value / 65535.0;
    if (!(d > 0.0))
        return VcgtTable::kNoGamma;
    const double scaled = std::log(d) / lnX * 100.0 + 0.5;
    // The conversion truncates toward zero; it is defined exactly when the
    // truncated value fits, i.e. for -2^31 - 1 < scaled < 2^31. NaN fails
    // both comparisons.
    if (scaled > -2147483649.0 && scaled < 2147483648.0)
        return static_cast<std::int32_t>(scaled);
    return VcgtTable::kNoGamma;
}

} // namespace

VcgtTable VcgtTable::decode(const Buffer& tagBytes)
{
    VcgtTable t;
    t.buffer_ = tagBytes;
    for (int k = 0; k < kValueCount; ++k)
        t.values_[k] = static_cast<std::uint16_t>(tagBytes[2 * k] << 8 | tagBytes[2 * k + 1]);
    t.evaluate();
    return t;
}

VcgtTable VcgtTable::fromValues(const Values& values)
{
    VcgtTable t;
    t.values_ = values;
    for (int k = 0; k < kValueCount; ++k) {
        t.buffer_[2 * k] = static_cast<std::uint8_t>(values[k] >> 8);
        t.buffer_[2 * k + 1] = static_cast<std::uint8_t>(values[k] & 0xFF);
    }
    t.evaluate();
    return t;
}

void VcgtTable::evaluate()
{
    leaveWideVectorState();
    const IndexTerms& terms = indexTerms();
    for (int c = 0; c < kChannelCount; ++c) {
        // The ends have gamma 0: ln x is 0 or undefined there.
        hundredths_[c][0] = 0;
        hundredths_[c][kEntries - 1] = 0;
        for (int i = 1; i < kEntries - 1; ++i)
            hundredths_[c][i] = entryHundredths(terms.p[i], terms.lnX[i], values_[kEntries * c + i]);
    }
}

} // namespace rampolo
