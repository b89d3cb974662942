// ccu-cli's own words (its messages, usage text, table and explanations), rows of a text table with
// the source (Chinese) and English columns, filled from the same {values} as the boxes' rows; and
// the choice of the run's language: --lang zh|en, else the system's UI language (Chinese for any zh*
// locale).
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "ops/notices.h"

namespace ccu::cli {

enum class TextId {
  CannotRead,
  CannotReadBecause,
  CannotWrite,
  IsAFolder,
  NoSuchFolder,
  EndedEarly,
  StoppedBy,
  Stopped,
  WithReason,
  Failed,
  FailedAt,
  Waiting,
  Done,
  Finishing,
  NotRun,
  Ok,
  HeadRoom,
  HeadPort,
  HeadOpen,
  HeadBackup,
  HeadDownload,
  HeadCodes,
  HeadOptions,
  HeadBackupFile,
  HeadTime,
  ManifestNoHeader,
  ManifestUnknownColumn,
  ManifestColumnTwice,
  ManifestNeedsRoomAndPort,
  ManifestOpenQuote,
  ManifestMoreCells,
  ManifestEmptyRoomOrPort,
  ManifestRoomTwice,
  ManifestPortTwice,
  ManifestNotAnOption,
  ManifestNoUnit,
  UsageNoCommand,
  UsageUnknownCommand,
  UsageNoVerifyBelongs,
  UsageYesBelongs,
  UsageJobsBelongs,
  UsageBatchOneManifest,
  UsageBatchPorts,
  UsageJobsNumber,
  UsageLangValue,
  UsagePortsNothingMore,
  UsagePortOrSim,
  UsagePortName,
  UsageTakesOneFile,
  UsageEraseNoFile,
  UsageEraseNeedsYes,
  UsageNotAnOption,
  UsageTryHelp,
  UsageMinutes,
  UsageZeroOrOne,
  UsageSynopsis,
  UsageDetails,
  Interrupted,
  FailedRooms,
  InterruptedRooms,
  RoomFailedAt,
  DetailPort,
  DetailFile,
  DetailReason,
  DetailChunk,
  DetailFault,
  ReservedName,
  BadName,
  UnknownPreset,
  NearestPresets,
  UsageCodesFileOrPreset,
  UsagePresetBelongs,
  UsagePresetsNothingMore,
  UsageOptionsHeading,
  UsageArgumentsHeading,
  OptHelp,
  OptVersion,
  OptPort,
  OptSim,
  OptNoVerify,
  OptYes,
  OptJson,
  OptJobs,
  OptLang,
  ArgCommand,
  OptPreset,
  kCount,  // not a row: the number of rows
};

// The row in the run's language (the boxes' language), its {values} filled in.
std::string Text(TextId id, const NoticeArgs& args = {});

struct TextRowTexts {
  TextId id;
  const char* text;
  const char* enText;
};
// Every row, for the tests that hold the columns to each other.
std::vector<TextRowTexts> TextTable();

// A row of the text table as Qt's command-line parser takes it.
inline QString QT(TextId id, const NoticeArgs& args = {}) { return QString::fromStdString(Text(id, args)); }

// From --lang in args (program name first), else from the system. An unknown --lang value leaves
// the system's choice; the parser refuses it.
void ChooseLanguage(const QStringList& args);
// The run's language as chosen (Chinese until then): ccu-cli's texts and the boxes it prints.
NoticeLanguage RunLanguage();
void SetRunLanguage(NoticeLanguage language);

}  // namespace ccu::cli
