// Why an operation failed, as one structure that every surface renders: the window's box (port or
// file, reason, hint below its text), ccu-cli's lines, a batch room's explanation and the keys of
// --json. The kinds are language-independent; the words come from one table with a column per
// language (cause.cpp), so a translator finds every reason and hint there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/file_failure.h"
#include "link/port_access.h"
#include "link/port_failure.h"
#include "ops/outcome.h"

namespace ccu {

enum class NoticeLanguage;

// What the hints name about the machine they are read on.
struct HostFacts {
  bool windows = false;  // Windows' advice and path form (backslashes), not Linux's
  PortAccess access;     // for a port the user may not open: its group and mode, the user
};
// This machine's facts; the port looked at only for a failure it helps to explain.
HostFacts FactsOfThisHost(const Outcome& outcome);

struct Cause {
  // "not_found", "refused", "file_permission_denied", "no_answer", "bad_reply", ... (PortFailureKindId
  // or FileFailureKindId for a port or file that failed; OutcomeKindId-like words for the others).
  std::string reasonKind;
  std::string reason;      // the words for reasonKind, in the chosen language
  std::string systemText;  // the system's own words as it gave them; empty when it gave none
  std::string hint;        // what to do about it; never empty
  std::string port;        // the port or host it concerns, or
  std::string file;        // the file it concerns, as the boxes show it (backslashes on Windows)
  int chunk = -1;          // a memory operation that stopped: at which chunk (0 to 63)
  std::string fault;       // a bad reply: ReplyFaultId; empty otherwise
};

// The cause of an ending that failed; nothing for one that did what was asked.
std::optional<Cause> CauseOf(const Outcome& outcome, NoticeLanguage language, const HostFacts& host);
std::optional<Cause> CauseOf(const Outcome& outcome, NoticeLanguage language);

// The system's words as a box in language shows them: the system speaks its own language, and an
// English box leaves out Chinese words (the kind's words say it already); empty then.
const std::string& ShownSystemText(const std::string& systemText, NoticeLanguage language);
// "找不到（No such file or directory）", "not found (No such file or directory)": the kind's words,
// then the system's in brackets where it gave some.
std::string ReasonLine(const Cause& cause, NoticeLanguage language);
// "无法读取 /home/a/x.ini：没有权限（Permission denied）": a file that could not be read, in a Chinese
// box; the kind's words first, so that the system's English never stands alone.
std::string ChineseReadFailureText(const FileFailure& failure, const std::string& shownPath);
// A box's informative text: the port or file, the reason, the hint, one a line.
std::string CauseDetail(const Cause& cause, NoticeLanguage language);

// The words of one kind, and the hint for it on a host; for the surfaces that have only a failure.
std::string PortFailureWords(PortFailureKind kind, NoticeLanguage language);
std::string FileFailureWords(FileFailureKind kind, NoticeLanguage language);
// network: the port is one behind a device server (rfc2217://, socket://).
std::string PortFailureHint(const PortFailure& failure, bool network, NoticeLanguage language,
                            const HostFacts& host);
std::string FileFailureHint(const FileFailure& failure, NoticeLanguage language, const HostFacts& host);

// Every text of the table, for the tests that hold the columns to each other.
struct CauseTextRow {
  const char* name;
  const char* text;    // the tool's own words, the source language
  const char* enText;
};
std::vector<CauseTextRow> CauseTextTable();

}  // namespace ccu
