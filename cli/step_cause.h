// Why a step of a unit failed, as every surface of ccu-cli tells it: the batch's short cell and
// its explanation below the table, and the keys of --json (reason_kind, reason, hint, port or
// file, chunk, fault). The kinds are language-independent; the words are in the run's language.
#pragma once

#include <string>

#include "cli/unit_runner.h"

namespace ccu::cli {

struct StepCause {
  std::string kindId;  // "not_found", "timed_out", "bad_reply", "file_not_found", "interrupted", ...
  std::string reason;  // the words: the system's own where it has them, else the box's text
  std::string hint;    // what to check; empty when there is nothing to suggest
  std::string port;    // the port it concerns, or
  std::string file;    // the file it concerns
  int chunk = -1;      // a bad reply: the chunk, where known
  std::string fault;   // a bad reply: ReplyFaultId
  std::string summary;  // one line: the first box's text, with the reason where the box has none
};

// port: the unit's port, for an ending that does not name it.
StepCause CauseOf(const StepResult& result, const std::string& port);

}  // namespace ccu::cli
