// Outcomes as ccu-cli's --json prints them: language-independent identifiers for the kind, the
// operation and the fault, the boxes' texts and titles in order, and the outcome's data.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <vector>

#include "cli/step_cause.h"
#include "cli/unit_runner.h"
#include "ops/notice.h"
#include "ops/option_block.h"
#include "ops/outcome.h"

namespace ccu::cli {

QJsonArray NoticesJson(const std::vector<Notice>& notices);
// ok, operation, outcome, fault, chunks, download; the notices are added by the caller.
QJsonObject OutcomeJson(const Outcome& outcome);
// The fifteen values by their names, as `ccu-cli options` prints them.
QJsonObject OptionsJson(const OptionsState& state);
// The keys of a failure's cause: reason_kind, reason, hint, port or file, chunk, fault.
void AddCause(QJsonObject& json, const StepCause& cause);
// A step as --json tells it: the outcome's keys, ok, the boxes, the file written, the options, and
// for a failure its cause; port is the unit's.
QJsonObject StepJson(const StepResult& result, const std::string& port);

}  // namespace ccu::cli
