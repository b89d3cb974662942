#include "cli/step_cause.h"

#include "cli/cli_texts.h"
#include "cli/stop_signals.h"
#include "link/port_failure.h"
#include "ops/notice_details.h"
#include "ops/notices.h"

namespace ccu::cli {

namespace {

// The box's lines below its text, after the port's line: what to check.
std::string LastDetailLine(const Notice& box) {
  const auto end = box.detail.find_last_of('\n');
  return end == std::string::npos ? box.detail : box.detail.substr(end + 1);
}

}  // namespace

StepCause CauseOf(const StepResult& result, const std::string& port) {
  StepCause cause;
  const Notice* box = result.notices.empty() ? nullptr : &result.notices.front();
  if (result.file && (!result.outcome || result.outcome->Ok())) {
    const FileFailure& f = result.file->failure;
    cause.kindId = FileFailureKindId(f.kind);
    cause.reason = f.systemText.empty() ? result.file->text : f.systemText;
    cause.file = f.path;
    cause.summary = result.file->text;
    return cause;
  }
  if (!result.outcome) return cause;
  const Outcome& o = *result.outcome;
  cause.summary = box ? box->text : OutcomeKindId(o.kind);
  cause.reason = cause.summary;
  cause.kindId = OutcomeKindId(o.kind);
  switch (o.kind) {
    case OutcomeKind::PortOpenFailed: {
      cause.kindId = PortFailureKindId(o.portFailure.Failed() ? o.portFailure.kind : PortFailureKind::Other);
      cause.port = o.port.empty() ? port : o.port;
      cause.reason = !result.deviceText.empty() ? result.deviceText : o.portFailure.systemText;
      cause.hint = OpenFailureHint(o.portFailure.kind, CurrentNoticeLanguage());
      if (box && !cause.reason.empty()) {
        cause.summary = Text(TextId::WithReason, {.name = box->text, .reason = cause.reason});
      }
      if (cause.reason.empty() && box) cause.reason = box->text;
      break;
    }
    case OutcomeKind::TimedOut:
      cause.port = o.port.empty() ? port : o.port;
      if (box) cause.hint = LastDetailLine(*box);
      break;
    case OutcomeKind::BadReply:
      cause.port = port;
      cause.fault = ReplyFaultId(o.fault);
      break;
    case OutcomeKind::BadCodeText:
      if (box) cause.hint = box->detail;
      cause.file = result.stepFile;
      break;
    case OutcomeKind::NoImage:
    case OutcomeKind::BadImage:
      cause.file = o.path.empty() ? result.stepFile : o.path;
      break;
    case OutcomeKind::Interrupted:
      cause.port = port;
      cause.summary = Text(TextId::Interrupted);
      cause.reason = Text(TextId::StoppedBy, {.name = StopSignalName()});
      break;
    case OutcomeKind::EndedEarly:
      cause.port = port;
      cause.reason = Text(TextId::EndedEarly);
      if (!box) cause.summary = cause.reason;
      break;
    default:
      cause.port = port;
      break;
  }
  // A network port names the host that refused, stayed silent or went away.
  if (o.kind != OutcomeKind::PortOpenFailed && !result.deviceText.empty()) cause.reason = result.deviceText;
  return cause;
}

}  // namespace ccu::cli
