// How an operation ended, as a value: what ccu-cli turns into an exit status and data, what the
// notice table turns into the boxes the user sees, and what the monitor records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/file_failure.h"
#include "link/port_failure.h"
#include "ops/mcu_image.h"
#include "ops/option_block.h"

namespace ccu {

// Which command ended.
enum class Operation {
  PortOpen,      // the port button
  CodeTransfer,  // "传送"
  OptionsRead,   // "读取配置信息"
  OptionsWrite,  // "设置"
  Erase,         // "擦除所有数据"
  Read,          // "读取所有数据"
  Download,      // "下载所有数据", the writes
  ReadBack,      // the read-back that follows a download with verify on
  Compare,       // the unit against a backup
  LoadImage,     // a backup loaded as the image to download
  SaveImage,     // the stored image saved to a file of the user's
};

enum class OutcomeKind {
  Done,            // what was asked was done (for a compare: the unit equals the backup)
  Differs,         // a read-back or a compare found chunks that differ (chunks)
  PortNotOpen,     // "串口未开"
  PortOpenFailed,  // the port could not be opened (port, portFailure)
  BadCodeText,     // a code text that cannot be sent (codeSlot)
  NoImage,         // no stored image to send or compare
  BadImage,        // a stored image with a value that is not a chunk
  TimedOut,        // no reply within the queue's time-out
  BadReply,        // a reply that ends the operation (fault)
  FileError,       // a file could not be written or read (fileFailure)
  EndedEarly,      // the unit ended the exchange without a word (a code reply that found no frame left)
  Interrupted,     // stopped from outside (ccu-cli on a signal) before the unit was done
};

// What was wrong with the reply that ended an operation.
enum class ReplyFault {
  None,
  ChunkReplySize,    // a 0xFD reply of the wrong length
  ChunkChecksum,     // a 0xFD reply whose sum does not match
  WriteReplySize,    // a 0xFB reply of the wrong length
  WriteStatus,       // a 0xFB reply with a status other than 0
  LastIndex,         // the last reply names another chunk than the last
  MissingChunk,      // all replies came, but one chunk never did
};

// Where a download stood when it ended: what the unit may now hold.
struct DownloadProgress {
  int acknowledged = 0;  // chunks the unit took with status 0
  int requested = 0;     // write requests that left; a chunk may be stored without its reply
  bool allWritten = false;  // every chunk acknowledged (a read-back that ended early)
};

struct Outcome {
  Operation op = Operation::PortOpen;
  OutcomeKind kind = OutcomeKind::Done;
  ReplyFault fault = ReplyFault::None;
  std::vector<int> chunks;                // Differs: the chunks that differ, in order
  // BadReply, TimedOut, Interrupted of a memory read, download, read-back or compare: the chunk it
  // stopped at (0 to 63); -1 for none.
  int chunk = -1;
  int codeSlot = -1;                      // BadCodeText: 0 open, 1 close, 2 video, 3 rgb
  std::string codeText;                   // BadCodeText: the text refused
  std::optional<DownloadProgress> download;  // a download or its read-back that ended early
  std::vector<ChunkData> image;           // Read Done: the 64 chunks read
  std::optional<OptionsState> options;    // OptionsRead Done
  std::string port;                       // PortOpenFailed, TimedOut, BadReply: the port's name
  PortFailure portFailure;                // PortOpenFailed: why, as the device tells it
  std::string path;                       // the file written (a backup, a saved image) or named
  FileFailure fileFailure;                // FileError: which file, and why
  // Notes a Done outcome carries (a backup kept elsewhere, or not kept).
  std::string backupFallback;             // the backup went here, because its own folder refused
  FileFailure backupFailure;              // Read Done: no backup could be kept anywhere, and why

  bool Ok() const { return kind == OutcomeKind::Done; }
};

// The outcome of op that ended so, nothing more known; successes and refusals alike.
Outcome Ended(Operation op, OutcomeKind kind);
// A file that could not be read or written ended op.
Outcome FileFailed(Operation op, FileFailure failure);
// No image (nothing stored: badIndex 0, or no 64 chunks at all) or a bad one (badIndex above 0: a
// value that is not a chunk) refused op.
Outcome ImageRefused(Operation op, int badIndex);

// Language-independent identifiers, for scripts (ccu-cli --json) and the monitor.
const char* OutcomeKindId(OutcomeKind kind);
const char* OperationId(Operation op);
const char* ReplyFaultId(ReplyFault fault);

}  // namespace ccu
