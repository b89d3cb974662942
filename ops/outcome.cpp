#include "ops/outcome.h"

#include <utility>

namespace ccu {

Outcome Ended(Operation op, OutcomeKind kind) {
  Outcome outcome;
  outcome.op = op;
  outcome.kind = kind;
  return outcome;
}

Outcome FileFailed(Operation op, FileFailure failure) {
  Outcome outcome = Ended(op, OutcomeKind::FileError);
  outcome.fileFailure = std::move(failure);
  return outcome;
}

Outcome ImageRefused(Operation op, int badIndex) {
  return Ended(op, badIndex > 0 ? OutcomeKind::BadImage : OutcomeKind::NoImage);
}

const char* OutcomeKindId(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::Done:
      return "done";
    case OutcomeKind::Differs:
      return "differs";
    case OutcomeKind::PortNotOpen:
      return "port_not_open";
    case OutcomeKind::PortOpenFailed:
      return "port_open_failed";
    case OutcomeKind::BadCodeText:
      return "bad_code_text";
    case OutcomeKind::NoImage:
      return "no_image";
    case OutcomeKind::BadImage:
      return "bad_image";
    case OutcomeKind::TimedOut:
      return "timed_out";
    case OutcomeKind::BadReply:
      return "bad_reply";
    case OutcomeKind::FileError:
      return "file_error";
    case OutcomeKind::EndedEarly:
      return "ended_early";
    case OutcomeKind::Interrupted:
      return "interrupted";
  }
  // Reached only by a value outside the enumerators, such as a number cast to the enum; the result
  // is never null.
  return "unknown";
}

const char* OperationId(Operation op) {
  switch (op) {
    case Operation::PortOpen:
      return "port_open";
    case Operation::CodeTransfer:
      // The same word as the ccu-cli command, not the enumerator's name.
      return "codes";
    case Operation::OptionsRead:
      return "options_read";
    case Operation::OptionsWrite:
      return "options_write";
    case Operation::Erase:
      return "erase";
    case Operation::Read:
      return "read";
    case Operation::Download:
      return "download";
    case Operation::ReadBack:
      return "read_back";
    case Operation::Compare:
      return "compare";
    case Operation::LoadImage:
      return "load_image";
    case Operation::SaveImage:
      return "save_image";
  }
  return "unknown";
}

const char* ReplyFaultId(ReplyFault fault) {
  switch (fault) {
    // An ordinary result: an Outcome starts with None and keeps it unless a fault is set.
    case ReplyFault::None:
      return "none";
    case ReplyFault::ChunkReplySize:
      return "chunk_reply_size";
    case ReplyFault::ChunkChecksum:
      return "chunk_checksum";
    case ReplyFault::WriteReplySize:
      return "write_reply_size";
    case ReplyFault::WriteStatus:
      return "write_status";
    case ReplyFault::LastIndex:
      return "last_index";
    case ReplyFault::MissingChunk:
      return "missing_chunk";
  }
  return "unknown";
}

}  // namespace ccu
