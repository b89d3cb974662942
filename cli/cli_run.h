// Carries out one ccu-cli request on the link and the operations the window uses, ticked every
// 10 ms as the window ticks them. Boxes become lines on err ("ccu-cli: " and the box's text, the lines
// of its detail indented below); data (options, ports) goes to out.
#pragma once

#include <cstdio>

#include "cli/cli_args.h"

namespace ccu::cli {

// Needs a QCoreApplication. Returns the exit status.
int Run(const Request& request, std::FILE* out, std::FILE* err);

// A refused command line asked for --json: its document on out, naming the command's operation.
void PrintRefusal(const ParsedArgs& parsed, std::FILE* out);

}  // namespace ccu::cli
