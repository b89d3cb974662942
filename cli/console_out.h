// Everything ccu-cli prints goes through here, on stdout or stderr: UTF-8 bytes into a pipe or a
// file (what scripts read), and into a Windows console as UTF-16 through WriteConsoleW, which
// shows every character whatever the console's code page (bytes written to a console are read in
// its code page, and not every console honours a switch to UTF-8).
#pragma once

#include <cstdio>
#include <string_view>

namespace ccu::cli {

void Print(std::FILE* stream, std::string_view utf8);

inline void PrintLine(std::FILE* stream, std::string_view utf8) {
  Print(stream, utf8);
  Print(stream, "\n");
}

// Whether stream is a Windows console (always false elsewhere).
bool IsConsole(std::FILE* stream);

}  // namespace ccu::cli
