/*
 * Turns what happened into the boxes a user sees. NoticesFor asks MainNotice for the box of the
 * ending and DownloadFollowUp for what a broken download left behind, in that order. Both take
 * their words through MakeNotice, which finds the row by id, picks the language's column and fills
 * the placeholders. File failures and exceptions go round the table: their text is put together
 * here and wrapped by PlatformError. The table is constant and its order is checked at compile
 * time, which is what lets an id serve as an index.
 */
#include "ops/notices.h"

#include <array>
#include <string_view>

#include "config/file_names.h"
#include "config/ini_file.h"
#include "config/platform/file_replace.h"
#include "config/platform/system_error.h"
#include "ops/cause.h"
#include "ops/notice_details.h"
#include "ops/placeholders.h"

namespace ccu {

namespace {

// The id is repeated in the row only so that the build can check its place. Placeholders work in
// the two text columns alone; titles are shown as written.
struct NoticeRow {
  NoticeId id;
  const char* name;
  const char* text;  // the tool's own words, the source language
  const char* title;
  const char* enText;
  const char* enTitle;
};

// Ordered as NoticeId.
constexpr std::array<NoticeRow, kNoticeIdCount> kNotices{{
    {NoticeId::PortNotOpen, "port_not_open", "串口未开", "com error", "The port is not open", "com error"},
    {NoticeId::PortOpenFailed, "port_open_failed", "串口打开错误", "com error", "The port could not be opened",
     "com error"},
    {NoticeId::BadOpenCode, "bad_open_code", "数据有错，检查开代码", "com error",
     "Bad data: check the power-on code", "com error"},
    {NoticeId::BadCloseCode, "bad_close_code", "数据有错，检查关代码", "com error",
     "Bad data: check the power-off code", "com error"},
    {NoticeId::BadVideoCode, "bad_video_code", "数据有错，检查视频代码", "com error",
     "Bad data: check the video code", "com error"},
    {NoticeId::BadRgbCode, "bad_rgb_code", "数据有错，检查电脑代码", "com error",
     "Bad data: check the computer code", "com error"},
    {NoticeId::CodesSent, "codes_sent", "下载完毕", "投影机设置", "Codes sent", "Projector settings"},
    {NoticeId::OptionsWritten, "options_written", "设置成功", "OK", "Settings written", "OK"},
    {NoticeId::Erased, "erased", "擦除成功", "OK", "Memory erased", "OK"},
    {NoticeId::ReadDone, "read_done", "读取成功", "MCU 数据", "Read complete", "MCU data"},
    {NoticeId::ReadDoneNoBackup, "read_done_no_backup",
     "读取成功：映像已存入 Config.ini，但未能保存备份（{reason}）", "MCU 数据",
     "Read complete: the image is in Config.ini, but no backup could be kept ({reason})", "MCU data"},
    {NoticeId::DownloadDone, "download_done", "下载成功", "MCU 数据", "Download complete", "MCU data"},
    {NoticeId::NoImage, "no_image", "没有可用数据", "ERR", "No data to use", "ERR"},
    {NoticeId::BadImage, "bad_image", "数据格式错误", "ERR", "The data is not in the right format", "ERR"},
    {NoticeId::ChipError, "chip_error", "与24C64通讯错误", "MCU 数据", "Error talking to the 24C64 memory",
     "MCU data"},
    {NoticeId::ReplyError, "reply_error", "出错", "ERR", "Bad reply", "ERR"},
    {NoticeId::TimedOut, "timed_out", "设备未连接", "通讯错误", "The unit does not answer", "Communication error"},
    {NoticeId::VerifyFailed, "verify_failed", "写入后校验失败：{chunks}与存储的数据不同", "校验错误",
     "Verify after download failed: {chunks} differ from the stored data", "Verify error"},
    {NoticeId::CompareEqual, "compare_equal", "设备中的数据与备份相同", "存储映像",
     "The unit holds the same data as the backup", "Memory image"},
    {NoticeId::CompareDiffers, "compare_differs", "{chunks}与备份不同", "存储映像", "{chunks} differ from the backup",
     "Memory image"},
    {NoticeId::VerifyIncomplete, "verify_incomplete",
     "全部 64 块已写入，但写入后校验未完成：设备中的数据未经核对，请重新下载所有数据", "MCU 数据",
     "All 64 chunks were written, but the verify did not finish: the unit's data is unchecked. Download "
     "all data again",
     "MCU data"},
    {NoticeId::DownloadIncomplete, "download_incomplete",
     "单片机存储器数据不完整：已写入 {n} 块（共 {total} 块），请重新下载所有数据以恢复", "MCU 数据",
     "The unit's memory is incomplete: {n} of {total} chunks written. Download all data again to restore it",
     "MCU data"},
    {NoticeId::DownloadMaybeIncomplete, "download_maybe_incomplete",
     "单片机存储器数据不完整：已确认写入 {n} 块，最多 {m} 块可能已改写（共 {total} 块），请重新下载所有数据以恢复",
     "MCU 数据",
     "The unit's memory is incomplete: {n} chunks confirmed, up to {m} of {total} may have been changed. "
     "Download all data again to restore it",
     "MCU data"},
    {NoticeId::ImageLoaded, "image_loaded", "已载入备份“{name}”", "存储映像", "Backup \"{name}\" loaded",
     "Memory image"},
    {NoticeId::ReadKeptInBackup, "read_kept_in_backup", "读取的数据已保存在备份文件中：{name}", "MCU 数据",
     "The data read is kept in the backup file {name}", "MCU data"},
    {NoticeId::OtherChunk, "other_chunk", "设备应答的是另一块数据", "MCU 数据", "The unit answered for another chunk",
     "MCU data"},
}};

// A row missing, or one out of its place, fails the build rather than showing another box's text.
constexpr bool NoticesInIdOrder() {
  for (std::size_t i = 0; i < kNotices.size(); ++i) {
    // The array's size is fixed by kNoticeIdCount, so a forgotten row does not shorten it but
    // leaves a zeroed one at the end, with id 0 and a null name. A row left out of the middle
    // shifts those after it, and their ids no longer equal their index.
    if (static_cast<std::size_t>(kNotices[i].id) != i || kNotices[i].name == nullptr) return false;
  }
  return true;
}
static_assert(NoticesInIdOrder(), "one row for every NoticeId, in the order of the ids");

// No range check: id must be one of the named enumerators.
const NoticeRow& RowOf(NoticeId id) { return kNotices[static_cast<std::size_t>(id)]; }

// "第 17、40 块", "chunks 17, 40"
std::string ChunkList(const std::vector<int>& indexes, NoticeLanguage language) {
  const bool english = language == NoticeLanguage::English;
  // English needs the singular for one index ("chunk 17"); Chinese wraps the whole list in 第 and
  // 块. The numbers are printed as given, with no shift to counting from 1.
  std::string text = english ? (indexes.size() == 1 ? "chunk " : "chunks ") : "第 ";
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (i) text += english ? ", " : "、";
    text += std::to_string(indexes[i]);
  }
  return english ? text : text + " 块";
}

std::string Fill(std::string_view pattern, NoticeLanguage language, const NoticeArgs& args) {
  return FillPlaceholders(pattern, [&](std::string_view key) -> std::optional<std::string> {
    if (key == "chunks") return ChunkList(args.chunks, language);
    if (key == "n") return std::to_string(args.n);
    if (key == "m") return std::to_string(args.m);
    // The total comes from the image's layout, 64, not from the arguments, so a caller can't pass
    // a different one.
    if (key == "total") return std::to_string(kChunkCount);
    if (key == "name") return args.name;
    if (key == "reason") return args.reason;
    // A key not known here is handed back as no value, and FillPlaceholders settles what becomes
    // of it.
    return std::nullopt;
  });
}

// Below the box's text: the port or file, the reason, the hint.
std::string DetailOf(const Outcome& o, NoticeLanguage language) {
  const auto cause = CauseOf(o, language);
  // No cause means an empty detail, which a box takes as nothing to show below its text.
  return cause ? CauseDetail(*cause, language) : std::string();
}

NoticeId ReplyFaultNotice(ReplyFault fault) {
  switch (fault) {
    case ReplyFault::ChunkChecksum:
    case ReplyFault::WriteReplySize:
      return NoticeId::ReplyError;
    case ReplyFault::LastIndex:
      return NoticeId::OtherChunk;
    // Every fault not named above is told as a memory chip error, including any added to
    // ReplyFault later; give a new fault its own case if that would mislead.
    default:
      return NoticeId::ChipError;
  }
}

NoticeId CodeNotice(int slot) {
  switch (slot) {
    case 0:
      return NoticeId::BadOpenCode;
    case 1:
      return NoticeId::BadCloseCode;
    case 2:
      return NoticeId::BadVideoCode;
    // Slots 0, 1 and 2 are the power-on, power-off and video codes; any other number is told as
    // the computer code.
    default:
      return NoticeId::BadRgbCode;
  }
}

// The box for the ending itself, or nothing when the ending is silent. Notices come from
// MakeNotice with an empty detail, so the failures that have more to say add it afterwards.
std::optional<Notice> MainNotice(const Outcome& o, NoticeLanguage language) {
  switch (o.kind) {
    case OutcomeKind::Done:
      switch (o.op) {
        case Operation::CodeTransfer:
          return MakeNotice(NoticeId::CodesSent, language);
        case Operation::OptionsWrite:
          return MakeNotice(NoticeId::OptionsWritten, language);
        case Operation::Erase:
          return MakeNotice(NoticeId::Erased, language);
        case Operation::Read:
          // A read without a backup still counts as done; the box says so and carries the file's
          // failure as its {reason}.
          if (o.backupFailure.Failed()) {
            return MakeNotice(NoticeId::ReadDoneNoBackup, language, {.reason = FileFailureText(o.backupFailure, language)});
          }
          return MakeNotice(NoticeId::ReadDone, language);
        // The download box serves both operations, so an outcome that ended well in the read-back
        // is told as a finished download.
        case Operation::Download:
        case Operation::ReadBack:
          return MakeNotice(NoticeId::DownloadDone, language);
        case Operation::Compare:
          return MakeNotice(NoticeId::CompareEqual, language);
        case Operation::LoadImage:
          return MakeNotice(NoticeId::ImageLoaded, language, {.name = o.path});
        case Operation::PortOpen:
        case Operation::OptionsRead:
        case Operation::SaveImage:
          return std::nullopt;
      }
      return std::nullopt;
    case OutcomeKind::Differs:
      // Outside a compare, a difference can only be told as a failed verify, so the operation
      // decides between the two rows.
      return MakeNotice(o.op == Operation::Compare ? NoticeId::CompareDiffers : NoticeId::VerifyFailed, language,
                        {.chunks = o.chunks});
    case OutcomeKind::PortNotOpen:
      return MakeNotice(NoticeId::PortNotOpen, language);
    case OutcomeKind::PortOpenFailed: {
      Notice failed = MakeNotice(NoticeId::PortOpenFailed, language);
      failed.detail = DetailOf(o, language);
      return failed;
    }
    case OutcomeKind::BadCodeText: {
      Notice refused = MakeNotice(CodeNotice(o.codeSlot), language);
      // The refused text is parsed again for the place of the error; CauseOf is not asked here.
      refused.detail = CodeTextDetail(o.codeText, language);
      return refused;
    }
    case OutcomeKind::NoImage:
      return MakeNotice(NoticeId::NoImage, language);
    case OutcomeKind::BadImage:
      return MakeNotice(NoticeId::BadImage, language);
    case OutcomeKind::TimedOut: {
      Notice timedOut = MakeNotice(NoticeId::TimedOut, language);
      timedOut.detail = DetailOf(o, language);
      return timedOut;
    }
    case OutcomeKind::BadReply: {
      Notice bad = MakeNotice(ReplyFaultNotice(o.fault), language);
      bad.detail = DetailOf(o, language);
      return bad;
    }
    case OutcomeKind::FileError: {
      // A read whose image could not be kept in Config.ini still has its backup.
      if (o.op == Operation::Read && !o.path.empty()) {
        // Two messages share one error box: first the file that failed, then, on a new line, the
        // backup that still holds the data. Only the text of the second notice is used, so the box
        // keeps the error title and an empty id.
        Notice kept = PlatformError(FileFailureText(o.fileFailure, language) + "\n" +
                                    MakeNotice(NoticeId::ReadKeptInBackup, language, {.name = ShownPath(o.path)}).text);
        kept.detail = DetailOf(o, language);
        return kept;
      }
      // For other operations, or a read with no backup path, there is nothing to point to but the
      // failure.
      return FileFailureNotice(o.fileFailure, language);
    }
    case OutcomeKind::EndedEarly:
    case OutcomeKind::Interrupted:
      // Silent here, yet an interrupted download can still get a box from DownloadFollowUp.
      return std::nullopt;
  }
  return std::nullopt;
}

// What an unfinished download has left in the unit, told right after the box that ended it.
std::optional<Notice> DownloadFollowUp(const Outcome& o, NoticeLanguage language) {
  // Only an outcome that carries download progress and did not end well has anything to add.
  if (!o.download || o.Ok()) return std::nullopt;
  const DownloadProgress& d = *o.download;
  // Tested before the counts: with all 64 chunks acknowledged they would match too, and the user
  // would be told of an incomplete memory instead of an unchecked one.
  if (d.allWritten) return MakeNotice(NoticeId::VerifyIncomplete, language);
  // No request left: the unit still holds what it held before.
  if (d.requested == 0) return std::nullopt;
  // A request whose reply was lost, late or bad may have been stored all the same.
  if (d.acknowledged >= d.requested) return MakeNotice(NoticeId::DownloadIncomplete, language, {.n = d.acknowledged});
  // The gap between the counts is what is in doubt. With 18 requested and 17 acknowledged the box
  // says 17 confirmed and up to 18 changed; with 17 and 17 the plainer notice above is used.
  return MakeNotice(NoticeId::DownloadMaybeIncomplete, language, {.n = d.acknowledged, .m = d.requested});
}

}  // namespace

// Looks up the row, fills its text and stamps the row's name on the notice, so scripts and tests
// can know it whatever the language.
Notice MakeNotice(NoticeId id, NoticeLanguage language, const NoticeArgs& args) {
  const NoticeRow& row = RowOf(id);
  const bool english = language == NoticeLanguage::English;
  Notice notice{Fill(english ? row.enText : row.text, language, args), english ? row.enTitle : row.title};
  notice.id = row.name;
  return notice;
}

const char* NoticeIdName(NoticeId id) { return RowOf(id).name; }

// Write failures are worded here in English whichever language is asked for; only read failures
// follow it. ShownPath's form of the path is used throughout.
std::string FileFailureText(const FileFailure& failure, NoticeLanguage language) {
  const std::string path = ShownPath(failure.path);
  if (failure.access == FileAccess::Write) {
    if (failure.kind == FileFailureKind::Locked) return "Unable to write to " + path + ": another program holds it";
    if (failure.kind == FileFailureKind::ReservedName || failure.kind == FileFailureKind::BadName) {
      // NameRefusedText takes its path from the failure, so it gets a copy holding the shown path
      // and the caller's failure stays as it was.
      FileFailure shown = failure;
      shown.path = path;
      return NameRefusedText(shown);
    }
    return "Unable to write to " + path;
  }
  if (language == NoticeLanguage::Chinese) return ChineseReadFailureText(failure, path);
  // From here on the text is English. The reason is the first of these that is not empty: the size
  // for a file that is too large, the system's own words, the words for its error code, and last
  // the general words for the kind.
  std::string reason =
      failure.kind == FileFailureKind::TooLarge ? platform::TooLargeReason(failure.size)
                                                : ShownSystemText(failure.systemText, language);
  // Code 0 means that no system error was recorded, so there is nothing to look up.
  if (reason.empty() && failure.systemCode != 0) reason = platform::EnglishSystemErrorText(failure.systemCode);
  if (reason.empty()) reason = FileFailureWords(failure.kind, NoticeLanguage::English);
  return "cannot read " + path + ": " + reason;
}

Notice FileFailureNotice(const FileFailure& failure, NoticeLanguage language) {
  Notice notice = PlatformError(FileFailureText(failure, language));
  // DetailOf needs a whole outcome, so the failure is wrapped in one; SaveImage is given whatever
  // operation really failed.
  notice.detail = DetailOf(FileFailed(Operation::SaveImage, failure), language);
  return notice;
}

// For callers whose failure is optional: no failure, no box.
std::optional<Notice> FileFailureNotice(const std::optional<FileFailure>& failure, NoticeLanguage language) {
  if (!failure) return std::nullopt;
  return FileFailureNotice(*failure, language);
}

// e may be null: dynamic_cast of a null pointer gives null, so the first test is passed over and
// the internal error text is used.
Notice ExceptionNotice(const std::exception* e, NoticeLanguage language) {
  // The failed write's box says which file, why and what to do, as an outcome's does.
  if (const auto* write = dynamic_cast<const IniWriteError*>(e)) return FileFailureNotice(write->failure(), language);
  const bool english = language == NoticeLanguage::English;
  return PlatformError(e ? ExceptionText(*e, english) : InternalErrorText(english));
}

// An empty command is covered as well: calling it throws std::bad_function_call, which is shown as
// an internal error.
void RunGuarded(NoticeSink& sink, NoticeLanguage language, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    sink.Show(ExceptionNotice(&e, language));
  } catch (...) {
    // Something thrown that is no std::exception has no text to ask for, hence the null pointer.
    sink.Show(ExceptionNotice(nullptr, language));
  }
}

// Opens Fill to texts that have no row in the table; the same keys work there.
std::string FillNoticeText(std::string_view pattern, NoticeLanguage language, const NoticeArgs& args) {
  return Fill(pattern, language, args);
}

// The rows hold pointers to string literals, so they stay valid after the vector is gone.
std::vector<NoticeRowTexts> NoticeTable() {
  std::vector<NoticeRowTexts> rows;
  for (const NoticeRow& row : kNotices) rows.push_back({row.id, row.name, row.text, row.title, row.enText, row.enTitle});
  return rows;
}

// The order is part of the result: first why it ended, then what it left in the unit. A download
// that times out with 17 of 18 requests acknowledged gives the TimedOut box, then
// DownloadMaybeIncomplete. Either may be missing, and an empty list makes NoticeEndings::Finish
// return false.
std::vector<Notice> NoticesFor(const Outcome& outcome, NoticeLanguage language) {
  std::vector<Notice> notices;
  if (auto main = MainNotice(outcome, language)) notices.push_back(std::move(*main));
  if (auto followUp = DownloadFollowUp(outcome, language)) notices.push_back(std::move(*followUp));
  return notices;
}

}  // namespace ccu
