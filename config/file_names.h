// Windows' own rules for file names, checked before anything is sent or written, so that a name
// Windows would take for a device or refuse is told as such and not as a failed write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/file_failure.h"

namespace ccu {

// Why the last part of path cannot name a file on Windows, or nothing when it can:
// - ReservedName: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (and COM and LPT with ¹ ² ³), in
//   any letter case, alone or with any extension ("com5.ini", "NUL.tar.gz", "con .txt");
// - BadName: one of < > : " / \ | ? * or a control character, a name ending in a dot or a space
//   (Windows would drop them and name another file), or no name at all.
// On every system for a file to be written, since such a file cannot be copied to a Windows PC;
// for a file to be read only on Windows, where an existing file of that name can be read elsewhere.
std::optional<FileFailure> FileNameFailure(std::string_view path, FileAccess access);

// "Unable to write to <path>: <why>", the platform's words for a write refused by its name.
std::string NameRefusedText(const FileFailure& failure);

// As above with the system given, for the rules of both on one machine.
std::optional<FileFailure> FileNameFailureOn(std::string_view path, FileAccess access, bool windows);

// A path as boxes and messages show it: Windows paths with backslashes (as Explorer and the About
// box show them) and without the \\?\ of a long path; elsewhere as it is.
std::string ShownPath(std::string_view path);
std::string ShownPathOn(std::string_view path, bool windows);

}  // namespace ccu
