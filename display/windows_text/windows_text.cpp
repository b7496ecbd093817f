/*
 * Turns Windows' wide text, and its error codes by way of that text, into UTF-8.
 */
#include "windows_text.h"

#include <windows.h>

namespace rampolo::display {

std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // Given -1, the call counts the closing null too: 1 means empty text and 0 a failed
    // conversion.
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::string windowsErrorText(unsigned long error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string said = length && text ? utf8(text) : std::string();
    // The system allocated this buffer, so it is freed here once copied; a null pointer is
    // allowed.
    LocalFree(text);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
        said.pop_back();
    return said.empty() ? "Windows error " + std::to_string(error) : said;
}

} // namespace rampolo::display
