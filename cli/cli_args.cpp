#include "cli/cli_args.h"

#include <QCommandLineParser>

#include "cli/cli_texts.h"

namespace ccu::cli {

namespace {

constexpr const char* kSynopsisEn = R"(Usage:
  ccu-cli (--port NAME | --sim) read FILE                memory image into FILE
  ccu-cli (--port NAME | --sim) download FILE [--no-verify]
  ccu-cli (--port NAME | --sim) erase --yes
  ccu-cli (--port NAME | --sim) codes FILE               the code transfer of a code-set file
  ccu-cli (--port NAME | --sim) options [NAME=VALUE ...]
  ccu-cli (--port NAME | --sim) compare FILE             the unit against the image of FILE
  ccu-cli batch MANIFEST [--jobs N]                      many units at once, one a manifest row
  ccu-cli ports
Every command takes --json: one JSON document on stdout.
)";

constexpr const char* kDetailsEn = R"(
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
)";

constexpr const char* kSynopsisZh = R"(用法：
  ccu-cli (--port NAME | --sim) read FILE                读取存储映像到 FILE
  ccu-cli (--port NAME | --sim) download FILE [--no-verify]
  ccu-cli (--port NAME | --sim) erase --yes
  ccu-cli (--port NAME | --sim) codes FILE               传送代码文件中的投影机代码
  ccu-cli (--port NAME | --sim) options [NAME=VALUE ...]
  ccu-cli (--port NAME | --sim) compare FILE             设备与 FILE 中的映像比较
  ccu-cli batch MANIFEST [--jobs N]                      按清单同时处理多台设备，每行一台
  ccu-cli ports
每个命令都可加 --json：在标准输出打印一个 JSON 文档。
)";

constexpr const char* kDetailsZh = R"(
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
)";

QString OptionNameList() {
  QString list;
  for (const OptionName& o : kOptionNames) {
    const QString values = o.flag == kDelay ? QL("1-9 minutes", "1-9 分钟") : QL("0 or 1", "0 或 1");
    list += QStringLiteral("                  %1 (%2): %3\n")
                .arg(QString::fromUtf8(o.name), QString::fromUtf8(o.caption), values);
  }
  list.chop(1);
  return list;
}

ParsedArgs Usage(const QString& why) {
  ParsedArgs out;
  out.exitCode = kExitUsage;
  out.text = ("ccu-cli: " + why + "\n" + QL(kSynopsisEn, kSynopsisZh) + QL("Try ccu-cli --help\n", "详见 ccu-cli --help\n"))
                 .toStdString();
  return out;
}

std::optional<Command> CommandNamed(const QString& name) {
  if (name == "read") return Command::Read;
  if (name == "download") return Command::Download;
  if (name == "erase") return Command::Erase;
  if (name == "codes") return Command::Codes;
  if (name == "options") return Command::Options;
  if (name == "ports") return Command::Ports;
  if (name == "compare") return Command::Compare;
  if (name == "batch") return Command::Batch;
  return std::nullopt;
}

}  // namespace

ParsedArgs ParseArgs(const QStringList& args) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{"h", "help"}, "Show this text.");
  const QCommandLineOption port("port",
                                "The serial port to the unit: ttyUSB0, pts/3, a full path, COM3; or behind a serial "
                                "device server, rfc2217://HOST:PORT or socket://HOST:PORT.",
                                "NAME");
  const QCommandLineOption sim("sim", "Serve a simulated unit inside the program instead of a port.");
  const QCommandLineOption noVerify("no-verify", "download: do not read the unit back.");
  const QCommandLineOption yes("yes", "erase: really clear the unit's memory.");
  const QCommandLineOption json("json", "Print one JSON document on stdout.");
  const QCommandLineOption jobs("jobs", "batch: run at most N units at once.", "N");
  const QCommandLineOption lang("lang", "Messages in zh (Chinese) or en (English); else the system's language.", "zh|en");
  parser.addOptions({help, port, sim, noVerify, yes, json, jobs, lang});
  parser.addPositionalArgument("command", "read, download, erase, codes, options, compare, batch or ports");

  if (!parser.parse(args)) return Usage(parser.errorText());
  if (parser.isSet(help)) {
    ParsedArgs out;
    out.text = (QL(kSynopsisEn, kSynopsisZh) + "\n" + parser.helpText().section('\n', 2) +
                QL(kDetailsEn, kDetailsZh).arg(OptionNameList()))
                   .toStdString();
    return out;
  }

  if (parser.isSet(lang) && parser.value(lang) != "zh" && parser.value(lang) != "en") {
    return Usage(QL("--lang takes zh or en", "--lang 取 zh 或 en"));
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) return Usage(QL("no command given", "没有给出命令"));
  const auto command = CommandNamed(positional[0]);
  if (!command) return Usage(QL("unknown command ", "未知命令 ") + positional[0]);
  const QStringList rest = positional.mid(1);

  Request request;
  request.command = *command;
  if (parser.isSet(noVerify) && *command != Command::Download) return Usage(QL("--no-verify belongs to download", "--no-verify 只用于 download"));
  if (parser.isSet(yes) && *command != Command::Erase) return Usage(QL("--yes belongs to erase", "--yes 只用于 erase"));
  if (parser.isSet(jobs) && *command != Command::Batch) return Usage(QL("--jobs belongs to batch", "--jobs 只用于 batch"));
  request.json = parser.isSet(json);

  if (*command == Command::Batch) {
    if (rest.size() != 1) return Usage(QL("batch takes one MANIFEST", "batch 需要一个清单文件 MANIFEST"));
    if (parser.isSet(port) || parser.isSet(sim)) return Usage(QL("batch takes its ports from the manifest", "batch 的串口来自清单"));
    request.file = rest[0].toStdString();
    if (parser.isSet(jobs)) {
      bool ok = false;
      request.jobs = parser.value(jobs).toInt(&ok);
      if (!ok || request.jobs < 1) return Usage(QL("--jobs needs a number from 1", "--jobs 需要从 1 起的数字"));
    }
    return {request, kExitDone, {}};
  }
  if (*command == Command::Ports) {
    if (!rest.isEmpty() || parser.isSet(port) || parser.isSet(sim)) return Usage(QL("ports takes nothing more", "ports 不带其他参数"));
    return {request, kExitDone, {}};
  }
  if (parser.isSet(port) == parser.isSet(sim)) return Usage(QL("give either --port NAME or --sim", "请给出 --port NAME 或 --sim 之一"));
  request.sim = parser.isSet(sim);
  request.port = parser.value(port).toStdString();
  if (!request.sim && request.port.empty()) return Usage(QL("--port needs a name", "--port 需要串口名"));

  switch (*command) {
    case Command::Read:
    case Command::Download:
    case Command::Codes:
    case Command::Compare:
      if (rest.size() != 1) return Usage(positional[0] + QL(" takes one FILE", " 需要一个文件 FILE"));
      request.file = rest[0].toStdString();
      request.verify = !parser.isSet(noVerify);
      break;
    case Command::Erase:
      if (!rest.isEmpty()) return Usage(QL("erase takes no FILE", "erase 不带文件"));
      if (!parser.isSet(yes)) {
        return Usage(QL("erase clears the unit's whole memory; nothing was sent. Add --yes to do it", "erase 会清除设备的全部存储器；未发送任何数据。加上 --yes 才会执行"));
      }
      break;
    case Command::Options:
      for (const QString& pair : rest) {
        const auto change = ParseOptionChange(pair.toStdString());
        if (!change) return Usage(QL("not an option value: ", "不是有效的设置值：") + pair + QL(" (see ccu-cli --help)", "（见 ccu-cli --help）"));
        request.changes.push_back(*change);
      }
      break;
    case Command::Ports:
    case Command::Batch:
      break;
  }
  return {request, kExitDone, {}};
}

}  // namespace ccu::cli
