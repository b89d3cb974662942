/*
 * Builds the JSON objects for a step and its parts. StepJson starts from OutcomeJson when the step
 * has an outcome, or from the bare operation when it has none, then lays the step's own keys over
 * it, and for a failure ends with AddCause. Later writes replace earlier ones under the same key,
 * so the order of these stages matters. Optional data leaves its key out when there is none, so a
 * reader has to test for the key.
 */
#include "cli/outcome_json.h"

#include <QString>

#include "cli/cli_texts.h"
#include "cli/option_names.h"
#include "ops/notices.h"

namespace ccu::cli {

QJsonArray NoticesJson(const std::vector<Notice>& notices) {
  QJsonArray array;
  for (const Notice& notice : notices) {
    QJsonObject box{{"title", QString::fromStdString(notice.title)}, {"text", QString::fromStdString(notice.text)}};
    // The title and text are written even when empty; the id is left out instead.
    if (!notice.id.empty()) box["id"] = QString::fromStdString(notice.id);
    array.append(box);
  }
  return array;
}

QJsonObject OutcomeJson(const Outcome& outcome) {
  QJsonObject json{{"ok", outcome.Ok()},
                   {"operation", OperationId(outcome.op)},
                   {"outcome", OutcomeKindId(outcome.kind)}};
  if (outcome.fault != ReplyFault::None) json["fault"] = ReplyFaultId(outcome.fault);
  if (!outcome.chunks.empty()) {
    QJsonArray chunks;
    for (const int chunk : outcome.chunks) chunks.append(chunk);
    json["chunks"] = chunks;
  }
  if (outcome.download) {
    json["download"] = QJsonObject{{"acknowledged", outcome.download->acknowledged},
                                   {"requested", outcome.download->requested},
                                   {"all_written", outcome.download->allWritten}};
  }
  if (outcome.kind == OutcomeKind::BadCodeText) json["code_slot"] = outcome.codeSlot;
  if (!outcome.port.empty()) json["port"] = QString::fromStdString(outcome.port);
  if (outcome.fileFailure.Failed()) json["message"] = QString::fromStdString(FileFailureText(outcome.fileFailure, RunLanguage()));
  if (outcome.options) json["options"] = OptionsJson(*outcome.options);
  return json;
}

QJsonObject OptionsJson(const OptionsState& state) {
  QJsonObject json;
  for (const OptionName& o : kOptionNames) {
    // Written as minutes, so a delayIndex of 0 appears as 1; flags appear as the numbers 0 and 1,
    // not as booleans.
    json[o.name] = o.flag == kDelay ? state.delayIndex + 1 : (state.flags[static_cast<std::size_t>(o.flag)] ? 1 : 0);
  }
  return json;
}

void AddCause(QJsonObject& json, const StepCause& cause) {
  const auto put = [&](const char* key, const std::string& value) {
    if (!value.empty()) json[key] = QString::fromStdString(value);
  };
  put("reason_kind", cause.kindId);
  put("reason", cause.reason);
  put("system_text", cause.systemText);
  put("hint", cause.hint);
  put("port", cause.port);
  put("file", cause.file);
  put("fault", cause.fault);
  // Chunk 0 is a real chunk, so a negative number is what stands for none.
  if (cause.chunk >= 0) json["chunk"] = cause.chunk;
}

QJsonObject StepJson(const StepResult& result, const std::string& port) {
  QJsonObject json = result.outcome ? OutcomeJson(*result.outcome)
                                    : QJsonObject{{"operation", OperationId(StepOperation(result.kind))}};
  // The step's verdict replaces the ok that OutcomeJson derived from the outcome alone.
  json["ok"] = result.ok;
  // A file problem takes over both outcome and message, whatever the outcome had put there.
  if (result.file) {
    json["outcome"] = "file_error";
    json["message"] = QString::fromStdString(result.file->text);
  }
  json["notices"] = NoticesJson(result.notices);
  if (!result.written.empty()) json["file"] = QString::fromStdString(result.written);
  if (result.options) json["options"] = OptionsJson(*result.options);
  // Coming last, a cause's non-empty port or file replaces the one already set; its empty strings
  // leave the earlier value alone.
  if (!result.ok) AddCause(json, CauseOf(result, port));
  return json;
}

}  // namespace ccu::cli
