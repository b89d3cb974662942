// `ccu-cli batch MANIFEST`: every unit of a building at once, each on its own port, all on one
// event loop and one 10 ms tick. Each unit runs its steps (backup, download, codes, options) in
// that order and stops at its first failure; no unit's failure touches another unit's files.
#pragma once

#include <cstdio>

#include "cli/cli_args.h"

namespace ccu::cli {

// Needs a QCoreApplication. The table (or the JSON document) on out, progress and messages on err.
int RunBatch(const Request& request, std::FILE* out, std::FILE* err);

}  // namespace ccu::cli
