// UTF-8 and the UTF-16 of the Win32 W functions, and what the Windows side of the files shares.
// Windows side only.
#pragma once

#include <string>
#include <string_view>

namespace ccu::platform {

// Nothing is lost for valid UTF-8; an invalid byte becomes U+FFFD (such a name cannot exist).
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The system's words for a GetLastError code, without the line end and full stop FormatMessage adds.
std::string SystemReason(unsigned long error, unsigned long language = 0);

// bytes written whole at the file's position (a HANDLE), in pieces WriteFile takes; false with
// GetLastError set when a piece fails.
bool WriteAll(void* file, std::string_view bytes);

}  // namespace ccu::platform
