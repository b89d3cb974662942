// Outcomes as ccu-cli's --json prints them: language-independent identifiers for the kind, the
// operation and the fault, the boxes' texts and titles in order, and the outcome's data.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <vector>

#include "ops/notice.h"
#include "ops/option_block.h"
#include "ops/outcome.h"

namespace ccu::cli {

QJsonArray NoticesJson(const std::vector<Notice>& notices);
// ok, operation, outcome, fault, chunks, download; the notices are added by the caller.
QJsonObject OutcomeJson(const Outcome& outcome);
// The fifteen values by their names, as `ccu-cli options` prints them.
QJsonObject OptionsJson(const OptionsState& state);
// An ending that never reached the unit (a file that cannot be read or written).
QJsonObject FailureJson(const char* outcomeId, const std::string& message);

}  // namespace ccu::cli
