// The words of the batch's manifest check, its summary, its drift check and its re-runs: rows of a
// table of their own beside ccu-cli's others, in the run's language, filled from the same {values}.
#pragma once

#include <string>
#include <vector>

#include "cli/unit_runner.h"
#include "ops/notices.h"  // NoticeArgs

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
  StepRead,
  StepCompare,
  StepErase,
  SummaryAll,
  SummarySome,
  SummaryNotRun,
  SummaryInterrupted,
  SummaryFailed,
  ProgressLine,
  CheckMatches,
  CheckOption,
  CheckChunks,
  CheckCodesUnchecked,
  CheckSummaryAll,
  CheckSummarySome,
  HeadResult,
  CellFailed,
  CellDiffers,
  OnlyNoSuchRoom,
  FailedFromNotAReport,
  FailedFromNoneFailed,
  UsageBelongsToBatch,
  UsageOnlyRooms,
  UsageOnlyOrFailedFrom,
  UsageCheckWrites,
  UsageUnknownOptionGuess,
  OptCheck,
  OptSkipMatching,
  OptOnly,
  OptFailedFrom,
  OptReport,
  kCount,
};

std::string Text(BatchText id, const NoticeArgs& args = {});

// A step's name as the run's language says it ("备份", "download"), for its progress.
std::string StepWord(StepKind kind);

struct BatchTextRow {
  BatchText id;
  const char* text;    // Chinese
  const char* enText;  // English
};
std::vector<BatchTextRow> BatchTextTable();

}  // namespace ccu::cli
