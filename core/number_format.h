#pragma once

#include <bit>
#include <cstring>

namespace rampolo {

// printf's "%u" and "%X" into a character buffer, without the locale's say;
// each returns the end of what it wrote. Inline because the export formats
// two and a half thousand numbers per file.

inline constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                      "8081828384858687888990919293949596979899";

inline int decimalLength(unsigned v)
{
    int len = 1;
    for (unsigned limit = 10; len < 10 && v >= limit; limit *= 10)
        ++len;
    return len;
}

inline char* writeDecimal(char* out, unsigned v)
{
    char* const end = out + decimalLength(v);
    char* p = end;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return end;
}

inline char* writeHex(char* out, unsigned v)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const int len = v == 0 ? 1 : (std::bit_width(v) + 3) / 4;
    char* const end = out + len;
    for (char* p = end; p != out; v >>= 4)
        *--p = digits[v & 15];
    return end;
}

// A gamma of n hundredths as "%1.2f" prints n / 100.0 (n > 0).
inline char* writeHundredths(char* out, unsigned n)
{
    out = writeDecimal(out, n / 100);
    *out++ = '.';
    std::memcpy(out, kDigitPairs + 2 * (n % 100), 2);
    return out + 2;
}

} // namespace rampolo
