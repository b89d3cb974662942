// The words of the batch's manifest check, its summary, its drift check and its re-runs: rows of a
// table of their own beside ccu-cli's others, in the run's language, filled from the same {values}.
#pragma once

#include <string>
#include <vector>

#include "ops/notices.h"

namespace ccu::cli {

enum class BatchText {
  ManifestUnknownOption,
  ManifestUnknownOptionGuess,
  ManifestOptionValue,
  ManifestFile,
  ManifestNoFile,
  ManifestBackupNotFolder,
  ManifestBackupCannotMake,
  ManifestBackupNotWritable,
  ManifestNothingSent,
  StepCheck,
  SummaryAll,
  SummarySome,
  SummaryNotRun,
  SummaryInterrupted,
  ProgressLine,
  Interrupted,
  CheckMatches,
  CheckOption,
  CheckChunks,
  CheckCodesUnchecked,
  CheckSummaryAll,
  CheckSummarySome,
  HeadResult,
  SkippedMatching,
  OnlyNoSuchRoom,
  FailedFromNotAReport,
  FailedFromNoneFailed,
  UsageBelongsToBatch,
  UsageOnlyRooms,
  UsageOnlyOrFailedFrom,
  UsageCheckWrites,
  kCount,
};

std::string Text(BatchText id, const NoticeArgs& args = {});

struct BatchTextRow {
  BatchText id;
  const char* text;    // Chinese
  const char* enText;  // English
};
std::vector<BatchTextRow> BatchTextTable();

}  // namespace ccu::cli
