/*
 * Converts text between UTF-8 and UTF-16 with the Win32 conversion calls, each in two passes: one
 * to learn the length, one to fill a string of that size. errorText turns an error code into the
 * message Windows has for it, in UTF-8.
 */
#include "launch/system/windows/utf16.h"

#include <windows.h>

namespace vexlo::windows {

std::wstring utf16(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // With an explicit input size no terminator is counted, so length is exactly the characters
    // converted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
    return text;
}

std::string utf8(std::wstring_view utf16) {
    if (utf16.empty())
        return {};
    const int size = static_cast<int>(utf16.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::string errorText(unsigned long code, const wchar_t* module) {
    const HMODULE from = module != nullptr ? GetModuleHandleW(module) : nullptr;
    // A module's own messages first, then the system's.
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                        FORMAT_MESSAGE_FROM_SYSTEM | (from != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0);
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a newly allocated pointer in buffer,
    // hence the cast of its address and the LocalFree after.
    const DWORD length = FormatMessageW(flags, from, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? utf8({buffer, length}) : "";
    LocalFree(buffer);
    // Trailing dots, spaces and line breaks go, so "Access is denied.\r\n" becomes "Access is
    // denied".
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    // With no text at all, code 5 gives "error 5".
    return text.empty() ? "error " + std::to_string(code) : text;
}

} // namespace vexlo::windows
