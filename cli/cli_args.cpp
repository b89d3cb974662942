#include "cli/cli_args.h"

#include <QCommandLineParser>

namespace ccu::cli {

namespace {

constexpr const char* kSynopsis = R"(Usage:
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

constexpr const char* kDetails = R"(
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

Exit status: 0 when the unit did what was asked; 1 when it failed, did not answer or the file was
unusable (the reason on stderr); 2 for a wrong command line.
)";

QString OptionNameList() {
  QString list;
  for (const OptionName& o : kOptionNames) {
    const QString values = o.flag == kDelay ? QStringLiteral("1-9 minutes") : QStringLiteral("0 or 1");
    list += QStringLiteral("                  %1 (%2): %3\n")
                .arg(QString::fromUtf8(o.name), QString::fromUtf8(o.caption), values);
  }
  list.chop(1);
  return list;
}

ParsedArgs Usage(const QString& why) {
  ParsedArgs out;
  out.exitCode = kExitUsage;
  out.text = ("ccu-cli: " + why + "\n" + kSynopsis + "Try ccu-cli --help\n").toStdString();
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
  const QCommandLineOption port("port", "The serial port to the unit: ttyUSB0, pts/3, a full path, COM3.", "NAME");
  const QCommandLineOption sim("sim", "Serve a simulated unit inside the program instead of a port.");
  const QCommandLineOption noVerify("no-verify", "download: do not read the unit back.");
  const QCommandLineOption yes("yes", "erase: really clear the unit's memory.");
  const QCommandLineOption json("json", "Print one JSON document on stdout.");
  const QCommandLineOption jobs("jobs", "batch: run at most N units at once.", "N");
  parser.addOptions({help, port, sim, noVerify, yes, json, jobs});
  parser.addPositionalArgument("command", "read, download, erase, codes, options, compare, batch or ports");

  if (!parser.parse(args)) return Usage(parser.errorText());
  if (parser.isSet(help)) {
    ParsedArgs out;
    out.text = (QString(kSynopsis) + "\n" + parser.helpText().section('\n', 2) +
                QString(kDetails).arg(OptionNameList()))
                   .toStdString();
    return out;
  }

  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) return Usage("no command given");
  const auto command = CommandNamed(positional[0]);
  if (!command) return Usage("unknown command " + positional[0]);
  const QStringList rest = positional.mid(1);

  Request request;
  request.command = *command;
  if (parser.isSet(noVerify) && *command != Command::Download) return Usage("--no-verify belongs to download");
  if (parser.isSet(yes) && *command != Command::Erase) return Usage("--yes belongs to erase");
  if (parser.isSet(jobs) && *command != Command::Batch) return Usage("--jobs belongs to batch");
  request.json = parser.isSet(json);

  if (*command == Command::Batch) {
    if (rest.size() != 1) return Usage("batch takes one MANIFEST");
    if (parser.isSet(port) || parser.isSet(sim)) return Usage("batch takes its ports from the manifest");
    request.file = rest[0].toStdString();
    if (parser.isSet(jobs)) {
      bool ok = false;
      request.jobs = parser.value(jobs).toInt(&ok);
      if (!ok || request.jobs < 1) return Usage("--jobs needs a number from 1");
    }
    return {request, kExitDone, {}};
  }
  if (*command == Command::Ports) {
    if (!rest.isEmpty() || parser.isSet(port) || parser.isSet(sim)) return Usage("ports takes nothing more");
    return {request, kExitDone, {}};
  }
  if (parser.isSet(port) == parser.isSet(sim)) return Usage("give either --port NAME or --sim");
  request.sim = parser.isSet(sim);
  request.port = parser.value(port).toStdString();
  if (!request.sim && request.port.empty()) return Usage("--port needs a name");

  switch (*command) {
    case Command::Read:
    case Command::Download:
    case Command::Codes:
    case Command::Compare:
      if (rest.size() != 1) return Usage(positional[0] + " takes one FILE");
      request.file = rest[0].toStdString();
      request.verify = !parser.isSet(noVerify);
      break;
    case Command::Erase:
      if (!rest.isEmpty()) return Usage("erase takes no FILE");
      if (!parser.isSet(yes)) {
        return Usage("erase clears the unit's whole memory; nothing was sent. Add --yes to do it");
      }
      break;
    case Command::Options:
      for (const QString& pair : rest) {
        const auto change = ParseOptionChange(pair.toStdString());
        if (!change) return Usage("not an option value: " + pair + " (see ccu-cli --help)");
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
