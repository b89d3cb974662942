#include "cli/step_cause.h"

#include "cli/cli_texts.h"
#include "ops/cause.h"
#include "ops/notices.h"

namespace ccu::cli {

StepCause CauseOf(const StepResult& result, const std::string& port) {
  StepCause cause;
  const NoticeLanguage language = RunLanguage();
  const Notice* box = result.notices.empty() ? nullptr : &result.notices.front();
  // A file that stopped the step before the unit was asked, or kept it from keeping what it read.
  const bool fileFirst = result.file && (!result.outcome || result.outcome->Ok());
  Outcome ending;
  if (fileFirst) {
    ending = FileFailed(result.outcome ? result.outcome->op : StepOperation(result.kind), result.file->failure);
  } else if (result.outcome) {
    ending = *result.outcome;
  } else {
    return cause;
  }
  if (ending.port.empty() && !fileFirst) ending.port = port;
  const std::optional<Cause> c = ccu::CauseOf(ending, language);
  if (!c) return cause;
  cause.kindId = c->reasonKind;
  cause.reason = ReasonLine(*c, language);
  cause.systemText = c->systemText;
  cause.hint = c->hint;
  cause.port = c->port;
  cause.file = c->file;
  if (cause.port.empty() && cause.file.empty()) {
    if (fileFirst) {
      cause.file = result.file->failure.path;
    } else if (!result.stepFile.empty() && ending.kind == OutcomeKind::BadCodeText) {
      cause.file = result.stepFile;
    } else {
      cause.port = port;
    }
  }
  cause.chunk = c->chunk;
  cause.fault = c->fault;
  cause.detail = CauseDetail(*c, language);

  // The cell: the box's text, with the system's words for a port that would not open.
  if (fileFirst) {
    cause.summary = result.file->text;
  } else if (ending.kind == OutcomeKind::Interrupted) {
    cause.summary = Text(TextId::Interrupted);
  } else if (box) {
    cause.summary = box->text;
    if (ending.kind == OutcomeKind::PortOpenFailed && !c->systemText.empty()) {
      cause.summary = Text(TextId::WithReason, {.name = box->text, .reason = c->systemText});
    }
  } else {
    cause.summary = c->reason;
  }
  return cause;
}

}  // namespace ccu::cli
