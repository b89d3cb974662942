#include "cli/batch_texts.h"

#include "cli/cli_texts.h"

#include <array>
#include <cstddef>

namespace ccu::cli {

namespace {

constexpr std::array<BatchTextRow, static_cast<std::size_t>(BatchText::kCount)> kRows{{
    {BatchText::ManifestUnknownOption, "第 {n} 行：未知的设置项 {name}",
     "line {n}: unknown option {name}"},
    {BatchText::ManifestUnknownOptionGuess, "第 {n} 行：未知的设置项 {name}（是否是 {reason}？）",
     "line {n}: unknown option {name} (did you mean {reason})"},
    {BatchText::ManifestOptionValue, "第 {n} 行：{name} 取 {reason}",
     "line {n}: {name} takes {reason}"},
    {BatchText::ManifestFile, "第 {n} 行：{name}：{reason}",
     "line {n}: {name}: {reason}"},
    {BatchText::ManifestNoFile, "文件不存在",
     "no such file"},
    {BatchText::ManifestBackupNotFolder, "第 {n} 行：备份位置 {name} 不是文件夹",
     "line {n}: the backup place {name} is not a folder"},
    {BatchText::ManifestBackupCannotMake, "第 {n} 行：无法创建备份文件夹 {name}：{reason}",
     "line {n}: the backup folder {name} cannot be made: {reason}"},
    {BatchText::ManifestBackupNotWritable, "第 {n} 行：备份文件夹 {name} 不能写入",
     "line {n}: the backup folder {name} cannot be written to"},
    {BatchText::ManifestNothingSent, "清单未通过检查，未向任何设备发送数据",
     "the manifest did not pass its check; nothing was sent to any unit"},
    {BatchText::StepCheck, "检查",
     "check"},
    {BatchText::StepRead, "读取",
     "read"},
    {BatchText::StepCompare, "比较",
     "compare"},
    {BatchText::StepErase, "擦除",
     "erase"},
    {BatchText::SummaryAll, "{n} 台全部成功",
     "all {n} succeeded"},
    {BatchText::SummarySome, "{m} 台中 {n} 台成功；失败：{name}",
     "{n} of {m} succeeded; failed: {name}"},
    {BatchText::SummaryNotRun, "；未执行：{name}",
     "; not run: {name}"},
    {BatchText::SummaryInterrupted, "；已中断：{name}",
     "; interrupted: {name}"},
    {BatchText::SummaryFailed, "；失败：{name}",
     "; failed: {name}"},
    {BatchText::ProgressLine, "{n}/{m} 台完成，{reason}",
     "{n}/{m} finished, {reason}"},
    {BatchText::CheckMatches, "一致",
     "matches"},
    {BatchText::CheckOption, "{name}：设备 {n}，清单 {m}",
     "{name}: unit {n}, manifest {m}"},
    {BatchText::CheckChunks, "映像不同：{chunks}",
     "image differs: {chunks}"},
    {BatchText::CheckCodesUnchecked, "代码：设备无法读回，未检查",
     "codes: the unit cannot report them back, not checked"},
    {BatchText::CheckSummaryAll, "{n} 台全部与清单一致",
     "all {n} match the manifest"},
    {BatchText::CheckSummarySome, "{m} 台中 {n} 台一致；不同：{name}",
     "{n} of {m} match; differ: {name}"},
    {BatchText::HeadResult, "结果",
     "result"},
    {BatchText::CellFailed, "失败",
     "failed"},
    {BatchText::CellDiffers, "不同",
     "differs"},
    {BatchText::OnlyNoSuchRoom, "清单中没有房间 {name}",
     "no room {name} in the manifest"},
    {BatchText::FailedFromNotAReport, "{name} 不是 ccu-cli 的报告：{reason}",
     "{name} is not a report of ccu-cli: {reason}"},
    {BatchText::FailedFromNoneFailed, "{name} 中没有失败的房间，没有要执行的",
     "no room failed in {name}: nothing to run"},
    {BatchText::UsageBelongsToBatch, "{name} 只用于 batch",
     "{name} belongs to batch"},
    {BatchText::UsageOnlyRooms, "--only 需要房间名，以逗号分隔",
     "--only needs room names, separated by commas"},
    {BatchText::UsageOnlyOrFailedFrom, "--only 与 --failed-from 只能用其一",
     "give --only or --failed-from, not both"},
    {BatchText::UsageCheckWrites, "--check 不写入任何数据，不能与 --skip-matching 同用",
     "--check writes nothing and does not go with --skip-matching"},
    {BatchText::UsageUnknownOptionGuess, "未知的设置项 {name}（是否是 {reason}？）",
     "unknown option {name} (did you mean {reason})"},
    {BatchText::OptCheck,
     "batch：读取每台设备与清单比较，不写入（0 一致，1 不同，2 失败）。",
     "batch: read each unit (its options, and its image where the row has a download) and tell what differs "
     "from the row; nothing is written. Exit 0 when all match, 1 when one differs, 2 on a failure."},
    {BatchText::OptSkipMatching, "batch：先比较，只写入不同之处；代码总是发送。",
     "batch: compare first and write only where the unit differs (a download, options); a code set is always "
     "sent."},
    {BatchText::OptOnly, "batch：只执行清单中的这些房间。",
     "batch: run just these rooms of the manifest."},
    {BatchText::OptFailedFrom, "batch：只执行报告 FILE 中未成功的房间。",
     "batch: run just the rooms that did not succeed in the report FILE."},
    {BatchText::OptReport, "batch：同时把本次结果的 JSON 文档（与 --json 相同）写入 FILE。",
     "batch: also write the run's JSON document (as --json prints it) to FILE."},
}};

constexpr bool InOrder() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (static_cast<std::size_t>(kRows[i].id) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "a row of the batch's texts is out of place");

}  // namespace

std::string Text(BatchText id, const NoticeArgs& args) {
  const BatchTextRow& row = kRows[static_cast<std::size_t>(id)];
  const NoticeLanguage language = RunLanguage();
  return FillNoticeText(language == NoticeLanguage::English ? row.enText : row.text, language, args);
}

std::string StepWord(StepKind kind) {
  switch (kind) {
    case StepKind::Read: return Text(BatchText::StepRead);
    case StepKind::Backup: return Text(TextId::HeadBackup);
    case StepKind::Download: return Text(TextId::HeadDownload);
    case StepKind::Compare: return Text(BatchText::StepCompare);
    case StepKind::Codes: return Text(TextId::HeadCodes);
    case StepKind::Options: return Text(TextId::HeadOptions);
    case StepKind::Erase: break;
  }
  return Text(BatchText::StepErase);
}

std::vector<BatchTextRow> BatchTextTable() { return {kRows.begin(), kRows.end()}; }

}  // namespace ccu::cli
