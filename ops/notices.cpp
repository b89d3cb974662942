#include "ops/notices.h"

#include <array>
#include <string_view>

#include "ops/notice_details.h"

namespace ccu {

namespace {

struct NoticeRow {
  NoticeId id;
  const char* name;
  const char* text;  // the tool's own words, the source language
  const char* title;
  const char* enText;
  const char* enTitle;
};

// Ordered as NoticeId.
constexpr std::array<NoticeRow, 25> kNotices{{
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
}};

struct TextRow {
  TextId id;
  const char* text;  // the source language
  const char* enText;
};

// Ordered as TextId.
constexpr TextRow kTexts[] = {
    {TextId::CannotRead, "无法读取 {name}",
     "cannot read {name}"},
    {TextId::CannotReadBecause, "无法读取 {name}：{reason}",
     "cannot read {name}: {reason}"},
    {TextId::CannotWrite, "无法写入 {name}：{reason}",
     "cannot write {name}: {reason}"},
    {TextId::IsAFolder, "是一个文件夹",
     "is a folder"},
    {TextId::NoSuchFolder, "文件夹不存在：{name}",
     "no such folder: {name}"},
    {TextId::EndedEarly, "设备提前结束了通讯",
     "the unit ended the exchange early"},
    {TextId::StoppedBy, "已被中止：{name}",
     "stopped by {name}"},
    {TextId::Stopped, "已中止",
     "stopped"},
    {TextId::WithReason, "{name}（{reason}）",
     "{name} ({reason})"},
    {TextId::Failed, "失败：{reason}",
     "failed: {reason}"},
    {TextId::FailedAt, "失败于 {name}",
     "failed at {name}"},
    {TextId::Waiting, "等待",
     "waiting"},
    {TextId::Done, "完成",
     "done"},
    {TextId::Finishing, "收尾",
     "finishing"},
    {TextId::NotRun, "未执行",
     "not run"},
    {TextId::Ok, "成功",
     "ok"},
    {TextId::HeadRoom, "房间",
     "room"},
    {TextId::HeadPort, "串口",
     "port"},
    {TextId::HeadOpen, "打开",
     "open"},
    {TextId::HeadBackup, "备份",
     "backup"},
    {TextId::HeadDownload, "下载",
     "download"},
    {TextId::HeadCodes, "代码",
     "codes"},
    {TextId::HeadOptions, "设置",
     "options"},
    {TextId::HeadBackupFile, "备份文件",
     "backup file"},
    {TextId::HeadTime, "用时",
     "time"},
    {TextId::ManifestNoHeader, "缺少表头（room,port,backup,codes,options,download）",
     "no header (room,port,backup,codes,options,download)"},
    {TextId::ManifestUnknownColumn, "第 {n} 行：未知的列“{name}”",
     "line {n}: unknown column \"{name}\""},
    {TextId::ManifestColumnTwice, "第 {n} 行：列“{name}”重复",
     "line {n}: column \"{name}\" given twice"},
    {TextId::ManifestNeedsRoomAndPort, "第 {n} 行：需要 room 和 port 两列",
     "line {n}: the columns room and port are needed"},
    {TextId::ManifestOpenQuote, "第 {n} 行：引号没有闭合",
     "line {n}: a quote is not closed"},
    {TextId::ManifestMoreCells, "第 {n} 行：单元格比列多",
     "line {n}: more cells than columns"},
    {TextId::ManifestEmptyRoomOrPort, "第 {n} 行：room 和 port 不能为空",
     "line {n}: room and port may not be empty"},
    {TextId::ManifestRoomTwice, "第 {n} 行：房间“{name}”重复",
     "line {n}: room \"{name}\" is given twice"},
    {TextId::ManifestPortTwice, "第 {n} 行：串口“{name}”重复",
     "line {n}: port \"{name}\" is given twice"},
    {TextId::ManifestNotAnOption, "第 {n} 行：不是有效的设置值：{name}",
     "line {n}: not an option value: {name}"},
    {TextId::ManifestNoUnit, "清单中没有设备",
     "no unit in the manifest"},
    {TextId::UsageNoCommand, "没有给出命令",
     "no command given"},
    {TextId::UsageUnknownCommand, "未知命令 {name}",
     "unknown command {name}"},
    {TextId::UsageNoVerifyBelongs, "--no-verify 只用于 download",
     "--no-verify belongs to download"},
    {TextId::UsageYesBelongs, "--yes 只用于 erase",
     "--yes belongs to erase"},
    {TextId::UsageJobsBelongs, "--jobs 只用于 batch",
     "--jobs belongs to batch"},
    {TextId::UsageBatchOneManifest, "batch 需要一个清单文件 MANIFEST",
     "batch takes one MANIFEST"},
    {TextId::UsageBatchPorts, "batch 的串口来自清单",
     "batch takes its ports from the manifest"},
    {TextId::UsageJobsNumber, "--jobs 需要从 1 起的数字",
     "--jobs needs a number from 1"},
    {TextId::UsageLangValue, "--lang 取 zh 或 en",
     "--lang takes zh or en"},
    {TextId::UsagePortsNothingMore, "ports 不带其他参数",
     "ports takes nothing more"},
    {TextId::UsagePortOrSim, "请给出 --port NAME 或 --sim 之一",
     "give either --port NAME or --sim"},
    {TextId::UsagePortName, "--port 需要串口名",
     "--port needs a name"},
    {TextId::UsageTakesOneFile, "{name} 需要一个文件 FILE",
     "{name} takes one FILE"},
    {TextId::UsageEraseNoFile, "erase 不带文件",
     "erase takes no FILE"},
    {TextId::UsageEraseNeedsYes, "erase 会清除设备的全部存储器；未发送任何数据。加上 --yes 才会执行",
     "erase clears the unit's whole memory; nothing was sent. Add --yes to do it"},
    {TextId::UsageNotAnOption, "不是有效的设置值：{name}（见 ccu-cli --help）",
     "not an option value: {name} (see ccu-cli --help)"},
    {TextId::UsageTryHelp, "详见 ccu-cli --help\n",
     "Try ccu-cli --help\n"},
    {TextId::UsageMinutes, "1-9 分钟",
     "1-9 minutes"},
    {TextId::UsageZeroOrOne, "0 或 1",
     "0 or 1"},
    {TextId::UsageSynopsis, R"(用法：
  ccu-cli (--port NAME | --sim) read FILE                读取存储映像到 FILE
  ccu-cli (--port NAME | --sim) download FILE [--no-verify]
  ccu-cli (--port NAME | --sim) erase --yes
  ccu-cli (--port NAME | --sim) codes FILE               传送代码文件中的投影机代码
  ccu-cli (--port NAME | --sim) options [NAME=VALUE ...]
  ccu-cli (--port NAME | --sim) compare FILE             设备与 FILE 中的映像比较
  ccu-cli batch MANIFEST [--jobs N]                      按清单同时处理多台设备，每行一台
  ccu-cli ports
每个命令都可加 --json：在标准输出打印一个 JSON 文档。
)",
     R"(Usage:
  ccu-cli (--port NAME | --sim) read FILE                memory image into FILE
  ccu-cli (--port NAME | --sim) download FILE [--no-verify]
  ccu-cli (--port NAME | --sim) erase --yes
  ccu-cli (--port NAME | --sim) codes FILE               the code transfer of a code-set file
  ccu-cli (--port NAME | --sim) options [NAME=VALUE ...]
  ccu-cli (--port NAME | --sim) compare FILE             the unit against the image of FILE
  ccu-cli batch MANIFEST [--jobs N]                      many units at once, one a manifest row
  ccu-cli ports
Every command takes --json: one JSON document on stdout.
)"},
    {TextId::UsageDetails, R"(
read FILE       读取设备的 64 块数据，写入 FILE 的 McuData 段（键 0 到 63），与窗口的读取写入
                Config.ini 相同；只有整个映像都已收到时才写入 FILE。已有 FILE 的其他段保持不变。
download FILE   发送 FILE（read 写出的文件或 Config.ini）的 McuData，并读回设备加以比较，
                除非给出 --no-verify。
erase --yes     清除设备的全部存储器；没有 --yes 时不发送任何数据。
codes FILE      发送导出文件中的代码（Option 段：Open、Close、Video、Rgb、BaudRate、数字形式的
                Parity），与“传送”相同；先检查代码文本。
options         打印设备的 15 个设置值，每行一个 NAME=VALUE。给出键值对时，先读取，修改指定的值，
                再写回。名称（不区分大小写；也可用设置对话框中的标题）：
%1
compare FILE    读取设备，列出与 FILE 的 McuData 不同的块；相同时退出码 0，不同时 1。
batch MANIFEST  同时处理多台设备，每台在自己的串口上。MANIFEST 为 CSV，表头为
                room,port,backup,codes,options,download，每行一台设备；除 room 和 port 外都可为空。
                backup：文件夹，设备的映像以时间和房间命名另存一个文件；download：写入并校验的映像
                文件；codes：要传送的代码文件；options：空格分隔的 NAME=VALUE。每台设备按此顺序执行，
                遇到第一个失败即停止。--jobs N 限制同时处理的台数。结束时打印一张表；只有所有设备都
                成功时退出码为 0。
ports           列出本机的串口，以及系统所知的每个串口的信息。

退出码：0 设备完成了要求的操作；1 操作失败、设备无应答或文件不可用（原因在标准错误输出）；
2 命令行有误。
)",
     R"(
read FILE       reads the unit's 64 chunks and writes them into FILE, section McuData, keys 0 to 63,
                as the window's read writes Config.ini; FILE is written only when the whole image
                has arrived. Other sections of an existing FILE are kept.
download FILE   sends the McuData of FILE (a file written by read, or a Config.ini) and reads the
                unit back to compare, unless --no-verify.
erase --yes     clears the unit's whole memory; without --yes nothing is sent.
codes FILE      sends the code set of an exported file (section Option: Open, Close, Video, Rgb,
                BaudRate, Parity as a digit), as "传送" does; the code texts are checked first.
options         prints the unit's 15 option values, one NAME=VALUE a line. With pairs, reads them,
                changes the named ones and writes the block back. Names (letter case does not
                count; the captions of the options dialog work too):
%1
compare FILE    reads the unit and names the chunks that differ from the McuData of FILE; exit 0
                when they are equal, 1 when not.
batch MANIFEST  runs many units at once, each on its own port. MANIFEST is CSV with the header
                room,port,backup,codes,options,download and one row a unit; any cell but room and
                port may be empty. backup: a folder that gets the unit's image as a file of its own,
                named by the time and the room; download: a file whose image is written with
                verify; codes: a code-set file to transfer; options: space-separated NAME=VALUE
                pairs. A unit runs its steps in that order and stops at its first failure. --jobs N
                bounds how many units run at once. Ends with a table; exit 0 only when every unit
                succeeded.
ports           lists the machine's serial ports with what the system knows of each.

--port NAME     a local port (ttyUSB0, pts/3, a full path, COM3), or a unit behind a serial device
                server: rfc2217://HOST:PORT (the tool sets the line to 38400 8N1) or
                socket://HOST:PORT (raw TCP, the server's port set to 38400 8N1 already).

Exit status: 0 when the unit did what was asked; 1 when it failed, did not answer or the file was
unusable (the reason on stderr); 2 for a wrong command line.
)"},
};

NoticeLanguage g_language = NoticeLanguage::Chinese;

const NoticeRow& RowOf(NoticeId id) { return kNotices[static_cast<std::size_t>(id)]; }

// "第 17、40 块", "chunks 17, 40"
std::string ChunkList(const std::vector<int>& indexes) {
  const bool english = g_language == NoticeLanguage::English;
  std::string text = english ? (indexes.size() == 1 ? "chunk " : "chunks ") : "第 ";
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (i) text += english ? ", " : "、";
    text += std::to_string(indexes[i]);
  }
  return english ? text : text + " 块";
}

std::string Fill(std::string_view pattern, const NoticeArgs& args) {
  std::string out;
  while (!pattern.empty()) {
    const auto open = pattern.find('{');
    const auto close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) {
      out += pattern;
      break;
    }
    out += pattern.substr(0, open);
    const std::string_view key = pattern.substr(open + 1, close - open - 1);
    if (key == "chunks") {
      out += ChunkList(args.chunks);
    } else if (key == "n") {
      out += std::to_string(args.n);
    } else if (key == "m") {
      out += std::to_string(args.m);
    } else if (key == "total") {
      out += std::to_string(kChunkCount);
    } else if (key == "name") {
      out += args.name;
    } else if (key == "reason") {
      out += args.reason;
    } else {
      out += pattern.substr(open, close - open + 1);
    }
    pattern.remove_prefix(close + 1);
  }
  return out;
}

NoticeId ReplyFaultNotice(ReplyFault fault) {
  switch (fault) {
    case ReplyFault::ChunkChecksum:
    case ReplyFault::WriteReplySize:
      return NoticeId::ReplyError;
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
    default:
      return NoticeId::BadRgbCode;
  }
}

std::optional<Notice> MainNotice(const Outcome& o) {
  switch (o.kind) {
    case OutcomeKind::Done:
      switch (o.op) {
        case Operation::CodeTransfer:
          return MakeNotice(NoticeId::CodesSent);
        case Operation::OptionsWrite:
          return MakeNotice(NoticeId::OptionsWritten);
        case Operation::Erase:
          return MakeNotice(NoticeId::Erased);
        case Operation::Read:
          if (!o.backupError.empty()) return MakeNotice(NoticeId::ReadDoneNoBackup, {.reason = o.backupError});
          return MakeNotice(NoticeId::ReadDone);
        case Operation::Download:
        case Operation::ReadBack:
          return MakeNotice(NoticeId::DownloadDone);
        case Operation::Compare:
          return MakeNotice(NoticeId::CompareEqual);
        case Operation::LoadImage:
          return MakeNotice(NoticeId::ImageLoaded, {.name = o.path});
        case Operation::PortOpen:
        case Operation::OptionsRead:
        case Operation::SaveImage:
          return std::nullopt;
      }
      return std::nullopt;
    case OutcomeKind::Differs:
      return MakeNotice(o.op == Operation::Compare ? NoticeId::CompareDiffers : NoticeId::VerifyFailed,
                        {.chunks = o.chunks});
    case OutcomeKind::PortNotOpen:
      return MakeNotice(NoticeId::PortNotOpen);
    case OutcomeKind::PortOpenFailed: {
      Notice failed = MakeNotice(NoticeId::PortOpenFailed);
      failed.detail = OpenFailureDetail(o.port, o.openError.kind, o.openError.systemText, g_language);
      return failed;
    }
    case OutcomeKind::BadCodeText: {
      Notice refused = MakeNotice(CodeNotice(o.codeSlot));
      refused.detail = CodeTextDetail(o.codeText, g_language);
      return refused;
    }
    case OutcomeKind::NoImage:
      return MakeNotice(NoticeId::NoImage);
    case OutcomeKind::BadImage:
      return MakeNotice(NoticeId::BadImage);
    case OutcomeKind::TimedOut: {
      Notice timedOut = MakeNotice(NoticeId::TimedOut);
      timedOut.detail = NoConnectionDetail(o.port, g_language);
      return timedOut;
    }
    case OutcomeKind::BadReply:
      return MakeNotice(ReplyFaultNotice(o.fault));
    case OutcomeKind::FileError:
      // A read whose image could not be kept in Config.ini still has its backup.
      if (o.op == Operation::Read && !o.path.empty()) {
        return PlatformError(o.message + "\n" + MakeNotice(NoticeId::ReadKeptInBackup, {.name = o.path}).text);
      }
      return PlatformError(o.message);
    case OutcomeKind::EndedEarly:
    case OutcomeKind::Interrupted:
      return std::nullopt;
  }
  return std::nullopt;
}

// What an unfinished download has left in the unit, told right after the box that ended it.
std::optional<Notice> DownloadFollowUp(const Outcome& o) {
  if (!o.download || o.Ok()) return std::nullopt;
  const DownloadProgress& d = *o.download;
  if (d.allWritten) return MakeNotice(NoticeId::VerifyIncomplete);
  // No request left: the unit still holds what it held before.
  if (d.requested == 0) return std::nullopt;
  // A request whose reply was lost, late or bad may have been stored all the same.
  if (d.acknowledged >= d.requested) return MakeNotice(NoticeId::DownloadIncomplete, {.n = d.acknowledged});
  return MakeNotice(NoticeId::DownloadMaybeIncomplete, {.n = d.acknowledged, .m = d.requested});
}

}  // namespace

Notice MakeNotice(NoticeId id, const NoticeArgs& args) {
  const NoticeRow& row = RowOf(id);
  const bool english = g_language == NoticeLanguage::English;
  Notice notice{Fill(english ? row.enText : row.text, args), english ? row.enTitle : row.title};
  notice.id = row.name;
  return notice;
}

const char* NoticeIdName(NoticeId id) { return RowOf(id).name; }

Notice ExceptionNotice(const std::exception* e) {
  const bool english = g_language == NoticeLanguage::English;
  return PlatformError(e ? ExceptionText(*e, english) : InternalErrorText(english));
}

void RunGuarded(NoticeSink& sink, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    sink.Show(ExceptionNotice(&e));
  } catch (...) {
    sink.Show(ExceptionNotice(nullptr));
  }
}

void SetNoticeLanguage(NoticeLanguage language) { g_language = language; }
NoticeLanguage CurrentNoticeLanguage() { return g_language; }

std::string FillText(std::string_view pattern, const NoticeArgs& args) { return Fill(pattern, args); }

std::string Text(TextId id, const NoticeArgs& args) {
  const TextRow& row = kTexts[static_cast<std::size_t>(id)];
  return Fill(g_language == NoticeLanguage::English ? row.enText : row.text, args);
}

std::vector<TextRowTexts> TextTable() {
  std::vector<TextRowTexts> rows;
  for (const TextRow& row : kTexts) rows.push_back({row.id, row.text, row.enText});
  return rows;
}

std::vector<NoticeRowTexts> NoticeTable() {
  std::vector<NoticeRowTexts> rows;
  for (const NoticeRow& row : kNotices) rows.push_back({row.id, row.name, row.text, row.title, row.enText, row.enTitle});
  return rows;
}

std::vector<Notice> NoticesFor(const Outcome& outcome) {
  std::vector<Notice> notices;
  if (auto main = MainNotice(outcome)) notices.push_back(std::move(*main));
  if (auto followUp = DownloadFollowUp(outcome)) notices.push_back(std::move(*followUp));
  return notices;
}

}  // namespace ccu
