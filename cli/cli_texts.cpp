/*
 * Holds the program's messages in Chinese and English and decides which of the two a run speaks.
 * ChooseLanguage settles the language from the arguments or the system and stores it in one
 * variable of this file. Text then reads that variable on each call, picks the row by its TextId
 * and fills in the placeholders. The language therefore has to be chosen before the first message
 * is built, as texts already made are not translated again. TextTable gives out both columns
 * whatever the language is.
 */
#include "cli/cli_texts.h"

#include <QLocale>
#include <array>
#include <optional>

#include "config/language.h"

namespace ccu::cli {

namespace {

// One message in both languages. Placeholders in braces, such as {name}, {reason} and {n}, are
// filled by Text. UsageDetails also has a %1, which Text leaves for Parse to replace with the list
// of option names, so both columns need it. Line breaks at the end of a text count as well: the
// help and the usage error are joined from several rows and rely on them.
struct TextRow {
  // Text does not search for this id; it goes by the row's position. The id keeps the table
  // readable and goes out with each row in TextTable.
  TextId id;
  const char* text;  // the source language
  // Filled from the same arguments as the Chinese column, so a placeholder must be spelled alike
  // in both. Their order in the sentence may differ, since they are found by name.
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
  ccu-cli (--port NAME | --sim) codes --preset MAKER/MODEL  传送预设值库中的一个型号
  ccu-cli (--port NAME | --sim) options [NAME=VALUE ...]
  ccu-cli (--port NAME | --sim) compare FILE             设备与 FILE 中的映像比较
  ccu-cli batch MANIFEST [--jobs N]                      按清单同时处理多台设备，每行一台
          [--check | --skip-matching] [--only ROOM,ROOM | --failed-from FILE] [--report FILE]
  ccu-cli ports
  ccu-cli presets                                        列出预设值库：厂家/型号、连接、来源
每个命令都可加 --json：在标准输出打印一个 JSON 文档。
)",
     R"(Usage:
  ccu-cli (--port NAME | --sim) read FILE                memory image into FILE
  ccu-cli (--port NAME | --sim) download FILE [--no-verify]
  ccu-cli (--port NAME | --sim) erase --yes
  ccu-cli (--port NAME | --sim) codes FILE               the code transfer of a code-set file
  ccu-cli (--port NAME | --sim) codes --preset MAKER/MODEL  the same from the preset library
  ccu-cli (--port NAME | --sim) options [NAME=VALUE ...]
  ccu-cli (--port NAME | --sim) compare FILE             the unit against the image of FILE
  ccu-cli batch MANIFEST [--jobs N]                      many units at once, one a manifest row
          [--check | --skip-matching] [--only ROOM,ROOM | --failed-from FILE] [--report FILE]
  ccu-cli ports
  ccu-cli presets                                        the preset library: maker/model, link, source
Every command takes --json: one JSON document on stdout.
)"},
    {TextId::UsageDetails, R"(
read FILE       读取设备的 64 块数据，写入 FILE 的 McuData 段（键 0 到 63），与窗口的读取写入
                Config.ini 相同；只有整个映像都已收到时才写入 FILE。已有 FILE 的其他段保持不变。
download FILE   发送 FILE（read 写出的文件或 Config.ini）的 McuData，并读回设备加以比较，
                除非给出 --no-verify。
erase --yes     清除设备的全部存储器；没有 --yes 时不发送任何数据。
codes FILE      发送导出文件中的代码（Option 段：Open、Close、Video、Rgb、BaudRate、数字形式的
                Parity），与“传送”相同；先检查代码文本。--preset MAKER/MODEL 代替 FILE：预设值库中的
                型号（先找你自己的预设值，再找随程序的 Prj232Code；不区分大小写，厂家也可用中文名）。
options         打印设备的 15 个设置值，每行一个 NAME=VALUE。给出键值对时，先读取，修改指定的值，
                再写回。名称（不区分大小写；也可用设置对话框中的标题）：
%1
compare FILE    读取设备，列出与 FILE 的 McuData 不同的块；相同时退出码 0，不同时 1。
batch MANIFEST  同时处理多台设备，每台在自己的串口上。MANIFEST 为 CSV，表头为
                room,port,backup,codes,options,download，每行一台设备；除 room 和 port 外都可为空。
                backup：文件夹，设备的映像以时间和房间命名另存一个文件；download：写入并校验的映像
                文件；codes：要传送的代码文件，或 preset:MAKER/MODEL；options：空格分隔的
                NAME=VALUE。每台设备按此顺序执行，遇到第一个失败即停止。--jobs N 限制同时处理的
                台数。清单中的路径相对于清单所在的文件夹；询问任何设备之前，先读取并检查清单中
                的每个文件，创建或确认每个备份文件夹，有问题时逐条列出行号，不发送任何数据。
                结束时打印一张表，表下是每个失败房间的说明和一行汇总；只有所有设备都成功时退出
                码为 0。
                --check：读取每台设备（设置，以及有 download 的行的存储映像）并与清单比较，
                不写入任何数据，逐个房间列出不同之处（设置按名称，映像按块号；codes 无法读回，
                不检查）；全部一致时退出码 0，有不同时 1，失败时 2。
                --skip-matching：先比较，只写入不同的部分。
                --report FILE：把本次结果的 JSON 文档（与 --json 相同）写入 FILE。
                --only ROOM,ROOM 与 --failed-from FILE（之前的报告中未成功的房间）只执行这些行。
ports           列出本机的串口，以及系统所知的每个串口的信息。
presets         列出预设值库的每个型号：厂家/型号、波特率和校验、来源（型号文件的第一行注释），
                你自己的预设值标为 user。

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
                --preset MAKER/MODEL instead of FILE: a model of the preset library (your own
                presets first, then the shipped Prj232Code; any letter case, the maker's Chinese
                name too). An unknown name gets the nearest ones.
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
                verify; codes: a code-set file to transfer, or preset:MAKER/MODEL; options:
                space-separated NAME=VALUE pairs. A unit runs its steps in that order and stops at
                its first failure. --jobs N bounds how many units run at once. Paths in the manifest
                are taken from its own folder. Before any unit is asked, every file it names is read
                and checked and every backup folder made or found writable; each problem is told
                with its line and nothing is sent. Ends with a table, an explanation for each failed
                room below it and a summary line; exit 0 only when every unit succeeded.
                --check reads each unit (its options, and its image where the row has a download),
                compares it with the row and writes nothing; it tells per room what differs (options
                by name, chunks by number; a codes cell cannot be read back and is not checked).
                Exit 0 when all match, 1 when one differs, 2 on a failure. --skip-matching compares
                first and writes only what differs. --report FILE writes the run's JSON document
                (as --json prints it) to FILE; --only ROOM,ROOM and --failed-from FILE (the rooms
                that did not succeed in such a report) run just those rows.
ports           lists the machine's serial ports with what the system knows of each.
presets         lists every model of the preset library: maker/model, baud rate and parity, and
                source (the model file's first comment line); your own presets are marked user.

--port NAME     a local port (ttyUSB0, pts/3, a full path, COM3), or a unit behind a serial device
                server: rfc2217://HOST:PORT (the tool sets the line to 38400 8N1) or
                socket://HOST:PORT (raw TCP, the server's port set to 38400 8N1 already).

Exit status: 0 when the unit did what was asked; 1 when it failed, did not answer or the file was
unusable (the reason on stderr); 2 for a wrong command line.
)"},
    {TextId::Interrupted, "已中断",
     "interrupted"},
    {TextId::FailedRooms, "失败的房间：",
     "Rooms that failed:"},
    {TextId::InterruptedRooms, "中断时正在写入的房间：",
     "Rooms stopped while writing:"},
    {TextId::RoomFailedAt, "{name}（{reason}）：",
     "{name} ({reason}): "},
    {TextId::DetailPort, "串口：{name}",
     "port: {name}"},
    {TextId::DetailFile, "文件：{name}",
     "file: {name}"},
    {TextId::DetailReason, "原因：{reason}",
     "reason: {reason}"},
    {TextId::DetailChunk, "块：第 {n} 块",
     "chunk: {n}"},
    {TextId::DetailFault, "错误：{name}",
     "Fault: {name}"},
    {TextId::ReservedName, "这是 Windows 保留给设备的名称（CON、NUL、COM1 等）",
     "a name Windows keeps for a device (CON, NUL, COM1 ...)"},
    {TextId::BadName, "文件名含有 Windows 不允许的字符或结尾（< > : \" / \\ | ? *，末尾的点或空格）",
     "a character or ending Windows refuses in a file name (< > : \" / \\ | ? *, a dot or space at the end)"},
    {TextId::UnknownPreset, "没有预设值 {name}（厂家/型号，见 ccu-cli presets）",
     "no preset {name} (MAKER/MODEL, see ccu-cli presets)"},
    {TextId::NearestPresets, "；最接近的：{name}",
     "; nearest: {name}"},
    {TextId::UsageCodesFileOrPreset, "codes 需要一个文件 FILE 或 --preset MAKER/MODEL，二者取一",
     "codes takes one FILE or --preset MAKER/MODEL, not both"},
    {TextId::UsagePresetBelongs, "--preset 只用于 codes",
     "--preset belongs to codes"},
    {TextId::UsagePresetsNothingMore, "presets 只带 --json",
     "presets takes nothing but --json"},
    // --help's options, in the run's language like the rest of it.
    {TextId::UsageOptionsHeading, "选项：", "Options:"},
    {TextId::UsageArgumentsHeading, "参数：", "Arguments:"},
    {TextId::OptHelp, "显示本说明。", "Show this text."},
    {TextId::OptVersion, "显示程序的版本。", "Show the program's version."},
    {TextId::OptPort,
     // Qt wraps at blanks, counting each Chinese character as one column.
     "通往设备的串口：ttyUSB0、pts/3、完整路径、COM3； 或串口服务器后的设备： rfc2217://HOST:PORT 或 "
     "socket://HOST:PORT。",
     "The serial port to the unit: ttyUSB0, pts/3, a full path, COM3; or behind a serial device server, "
     "rfc2217://HOST:PORT or socket://HOST:PORT."},
    {TextId::OptSim, "在程序内运行模拟设备，代替串口。", "Serve a simulated unit inside the program instead of a port."},
    {TextId::OptNoVerify, "download：不读回设备。", "download: do not read the unit back."},
    {TextId::OptYes, "erase：确实清除设备的存储器。", "erase: really clear the unit's memory."},
    {TextId::OptJson, "在标准输出打印一个 JSON 文档。", "Print one JSON document on stdout."},
    {TextId::OptJobs, "batch：最多同时处理 N 台设备。", "batch: run at most N units at once."},
    {TextId::OptLang, "消息语言：zh（中文）或 en（英文）；否则用系统的语言。",
     "Messages in zh (Chinese) or en (English); else the system's language."},
    {TextId::ArgCommand, "read、download、erase、codes、options、compare、batch、ports 或 presets",
     "read, download, erase, codes, options, compare, batch, ports or presets"},
    {TextId::OptPreset, "codes：发送预设库中的这个预设值，代替文件 FILE。",
     "codes: send this preset of the library instead of a FILE."},
};

// kCount stands after the last real id, so its value is the number of ids. A TextId added without
// a row, or a row without an id, stops the build here. Only the number is compared: a new row must
// still be put at the place its id has in the enum, or Text would show a neighbour's message.
static_assert(std::size(kTexts) == static_cast<std::size_t>(TextId::kCount), "a row for every TextId");

}  // namespace

// Returns the message in the run's language with its placeholders filled. In English, CannotRead
// with the name a.ini turns "cannot read {name}" into "cannot read a.ini"; in Chinese the same
// call uses the other column. Callers pass the parts as arguments and do not join words
// themselves, because the two languages order and punctuate them differently.
std::string Text(TextId id, const NoticeArgs& args) {
  // The id is the index, with no search and no range check. kCount is no message and must not be
  // passed.
  const TextRow& row = kTexts[static_cast<std::size_t>(id)];
  // Read once, so that the column chosen and the language given to FillNoticeText cannot differ.
  const NoticeLanguage language = RunLanguage();
  return FillNoticeText(language == NoticeLanguage::English ? row.enText : row.text, language, args);
}

// Copies the table in TextId order with both languages side by side, for a caller that wants to go
// through all messages and not just one.
std::vector<TextRowTexts> TextTable() {
  std::vector<TextRowTexts> rows;
  // The texts go out as they stand in the table, with {name} and %1 still in them.
  for (const TextRow& row : kTexts) rows.push_back({row.id, row.text, row.enText});
  return rows;
}

// Settles the run's language from the raw arguments. It cannot wait for Parse, because Parse
// already needs the language for its option descriptions and usage errors. For that reason it
// reports nothing itself: a --lang value other than zh or en is refused later by Parse, in
// whatever language was settled here.
void ChooseLanguage(const QStringList& args) {
  std::optional<Language> chosen;
  // Starts at 1 because the program name comes first. The loop runs to the end, so a later --lang
  // replaces an earlier one, just as the parser's value() gives the last one.
  for (int i = 1; i < args.size(); ++i) {
    // The form with the value as a separate argument. The bound check covers a --lang at the very
    // end, which has no value to read; chosen then stays as it was.
    if (args[i] == "--lang" && i + 1 < args.size()) chosen = ParseLanguageOption(args[i + 1].toStdString());
    // The form with the value attached. "--lang=" is 7 characters long, so mid(7) of "--lang=en"
    // is "en".
    if (args[i].startsWith("--lang=")) chosen = ParseLanguageOption(args[i].mid(7).toStdString());
  }
  // uiLanguages() lists the user's languages with the preferred one first, which can differ from
  // the locale used for numbers and dates. The locale's name is the fallback when the list is
  // empty. Qt writes the two differently, with a dash as in "zh-CN" and an underscore as in
  // "zh_CN".
  const QStringList ui = QLocale::system().uiLanguages();
  const QString system = ui.isEmpty() ? QLocale::system().name() : ui.first();
  // ccu-cli keeps no settings: the option, else the system.
  const Language language = ResolveLanguage(chosen, LanguageChoice::Auto, system.toStdString());
  // Translates the configuration's language type into the one the notices use. Whatever is not
  // English becomes Chinese, the same split Text makes between its columns.
  SetRunLanguage(language == Language::English ? NoticeLanguage::English : NoticeLanguage::Chinese);
}

namespace {
// The one piece of state behind all messages. Until SetRunLanguage is called, texts come out in
// Chinese. It is a plain variable without a lock, so it should be set once at the start, before
// other threads might ask for a text. Text and ChooseLanguage stand above it and reach it through
// the two functions below.
NoticeLanguage g_runLanguage = NoticeLanguage::Chinese;
}  // namespace

NoticeLanguage RunLanguage() { return g_runLanguage; }
// Takes effect with the next call of Text; strings already built keep their language.
// ChooseLanguage ends with this call, so calling it afterwards overrides both the option and the
// system's language.
void SetRunLanguage(NoticeLanguage language) { g_runLanguage = language; }

}  // namespace ccu::cli
