// Why a step of a unit failed, as every surface of ccu-cli tells it: the batch's short cell and
// its explanation below the table, and the keys of --json (reason_kind, reason, hint, port or
// file, chunk, fault). The kinds are language-independent; the words are in the run's language.
#pragma once

#include <string>

#include "cli/unit_runner.h"

namespace ccu::cli {

// The core's cause of the step's ending (ops/cause.h), with what the batch's table adds.
struct StepCause {
  std::string kindId;      // "not_found", "no_answer", "bad_reply", "file_not_found", "interrupted", ...
  std::string reason;      // the words, with the system's own in brackets where it gave some
  std::string systemText;  // the system's own words alone; may be empty
  std::string hint;        // what to check
  std::string port;    // the port it concerns, or
  std::string file;    // the file it concerns
  int chunk = -1;      // a memory operation that stopped: at which chunk
  std::string fault;   // a bad reply: ReplyFaultId
  std::string detail;  // the port or file, the reason and the hint, one a line, as a box has them
  std::string summary;  // one line for the table's cell: the first box's text
};

// port: the unit's port, for an ending that does not name it.
StepCause CauseOf(const StepResult& result, const std::string& port);

}  // namespace ccu::cli
