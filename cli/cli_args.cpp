#include "cli/cli_args.h"

#include <QCommandLineParser>
#include <string>

#include "ccu_version.h"

#include "cli/batch_texts.h"
#include "cli/cli_texts.h"
#include "cli/rerun.h"

namespace ccu::cli {

namespace {

QString OptionNameList() {
  QString list;
  for (const OptionName& o : kOptionNames) {
    const QString values = o.flag == kDelay ? QT(TextId::UsageMinutes) : QT(TextId::UsageZeroOrOne);
    list += QStringLiteral("                  %1 (%2): %3\n")
                .arg(QString::fromUtf8(o.name), QString::fromUtf8(o.caption), values);
  }
  list.chop(1);
  return list;
}

ParsedArgs Usage(const QString& why, const char* kind = "usage") {
  ParsedArgs out;
  out.exitCode = kExitUsage;
  out.reason = why.toStdString();
  out.reasonKind = kind;
  out.text = ("ccu-cli: " + why + "\n" + QT(TextId::UsageSynopsis) + QT(TextId::UsageTryHelp))
                 .toStdString();
  return out;
}

ParsedArgs Accepted(const Request& request) {
  ParsedArgs out;
  out.request = request;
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
  if (name == "presets") return Command::Presets;
  return std::nullopt;
}

ParsedArgs Parse(const QStringList& args) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{"h", "help"}, "Show this text.");
  const QCommandLineOption version("version", "Show the program's version.");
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
  const QCommandLineOption check("check",
                                 "batch: read each unit (its options, and its image where the row has a download) and "
                                 "tell what differs from the row; nothing is written. Exit 0 when all match, 1 when "
                                 "one differs, 2 on a failure.");
  const QCommandLineOption skipMatching("skip-matching",
                                        "batch: compare first and write only where the unit differs (a download, "
                                        "options); a code set is always sent.");
  const QCommandLineOption only("only", "batch: run just these rooms of the manifest.", "ROOM,ROOM");
  const QCommandLineOption failedFrom("failed-from",
                                      "batch: run just the rooms that did not succeed in the report FILE.", "FILE");
  const QCommandLineOption report("report", "batch: also write the run's JSON document (as --json prints it) to FILE.",
                                  "FILE");
  const QCommandLineOption preset("preset", "codes: send this preset of the library instead of a FILE.", "MAKER/MODEL");
  parser.addOptions({help, version, port, sim, noVerify, yes, json, jobs, lang, preset, check, skipMatching, only,
                     failedFrom, report});
  parser.addPositionalArgument("command", "read, download, erase, codes, options, compare, batch, ports or presets");

  if (!parser.parse(args)) return Usage(parser.errorText());
  if (parser.isSet(help)) {
    ParsedArgs out;
    out.text = (QT(TextId::UsageSynopsis) + "\n" + parser.helpText().section('\n', 2) +
                QT(TextId::UsageDetails).arg(OptionNameList()))
                   .toStdString();
    return out;
  }
  if (parser.isSet(version)) {
    ParsedArgs out;
    out.text = std::string("ccu-cli ") + kVersion + "\n";
    return out;
  }

  if (parser.isSet(lang) && parser.value(lang) != "zh" && parser.value(lang) != "en") {
    return Usage(QT(TextId::UsageLangValue));
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) return Usage(QT(TextId::UsageNoCommand));
  const auto command = CommandNamed(positional[0]);
  if (!command) return Usage(QT(TextId::UsageUnknownCommand, {.name = positional[0].toStdString()}));
  const QStringList rest = positional.mid(1);

  Request request;
  request.command = *command;
  if (parser.isSet(noVerify) && *command != Command::Download) return Usage(QT(TextId::UsageNoVerifyBelongs));
  if (parser.isSet(yes) && *command != Command::Erase) return Usage(QT(TextId::UsageYesBelongs));
  if (parser.isSet(jobs) && *command != Command::Batch) return Usage(QT(TextId::UsageJobsBelongs));
  if (parser.isSet(preset) && *command != Command::Codes) return Usage(QT(TextId::UsagePresetBelongs));
  for (const auto* batchOnly : {&check, &skipMatching, &only, &failedFrom, &report}) {
    if (parser.isSet(*batchOnly) && *command != Command::Batch) {
      return Usage(QString::fromStdString(Text(BatchText::UsageBelongsToBatch, {.name = "--" + batchOnly->names().first().toStdString()})));
    }
  }
  request.json = parser.isSet(json);

  if (*command == Command::Batch) {
    if (rest.size() != 1) return Usage(QT(TextId::UsageBatchOneManifest));
    if (parser.isSet(port) || parser.isSet(sim)) return Usage(QT(TextId::UsageBatchPorts));
    request.file = rest[0].toStdString();
    if (parser.isSet(jobs)) {
      bool ok = false;
      request.jobs = parser.value(jobs).toInt(&ok);
      if (!ok || request.jobs < 1) return Usage(QT(TextId::UsageJobsNumber));
    }
    if (parser.isSet(only) && parser.isSet(failedFrom)) return Usage(QString::fromStdString(Text(BatchText::UsageOnlyOrFailedFrom)));
    if (parser.isSet(check) && parser.isSet(skipMatching)) return Usage(QString::fromStdString(Text(BatchText::UsageCheckWrites)));
    if (parser.isSet(only)) {
      const auto rooms = ParseRoomList(parser.value(only).toStdString());
      if (!rooms) return Usage(QString::fromStdString(Text(BatchText::UsageOnlyRooms)));
      request.only = *rooms;
    }
    request.failedFrom = parser.value(failedFrom).toStdString();
    request.report = parser.value(report).toStdString();
    request.check = parser.isSet(check);
    request.skipMatching = parser.isSet(skipMatching);
    return Accepted(request);
  }
  if (*command == Command::Presets) {
    if (!rest.isEmpty() || parser.isSet(port) || parser.isSet(sim)) return Usage(QT(TextId::UsagePresetsNothingMore));
    return Accepted(request);
  }
  if (*command == Command::Ports) {
    if (!rest.isEmpty() || parser.isSet(port) || parser.isSet(sim)) return Usage(QT(TextId::UsagePortsNothingMore));
    return Accepted(request);
  }
  if (parser.isSet(port) == parser.isSet(sim)) return Usage(QT(TextId::UsagePortOrSim));
  request.sim = parser.isSet(sim);
  request.port = parser.value(port).toStdString();
  if (!request.sim && request.port.empty()) return Usage(QT(TextId::UsagePortName));

  switch (*command) {
    case Command::Codes:
      if (parser.isSet(preset)) {
        if (!rest.isEmpty() || parser.value(preset).isEmpty()) return Usage(QT(TextId::UsageCodesFileOrPreset));
        request.preset = parser.value(preset).toStdString();
        break;
      }
      [[fallthrough]];
    case Command::Read:
    case Command::Download:
    case Command::Compare:
      if (rest.size() != 1) return Usage(QT(TextId::UsageTakesOneFile, {.name = positional[0].toStdString()}));
      request.file = rest[0].toStdString();
      request.verify = !parser.isSet(noVerify);
      break;
    case Command::Erase:
      if (!rest.isEmpty()) return Usage(QT(TextId::UsageEraseNoFile));
      if (!parser.isSet(yes)) {
        return Usage(QT(TextId::UsageEraseNeedsYes), "needs_yes");
      }
      break;
    case Command::Options:
      for (const QString& pair : rest) {
        const OptionPairCheck checked = CheckOptionPair(pair.toStdString());
        if (!checked.change && !checked.nearest.empty()) {
          const std::string name = pair.toStdString().substr(0, pair.toStdString().find('='));
          return Usage(QString::fromStdString(Text(BatchText::UsageUnknownOptionGuess, {.name = name, .reason = checked.nearest})));
        }
        const auto change = checked.change;
        if (!change) return Usage(QT(TextId::UsageNotAnOption, {.name = pair.toStdString()}));
        request.changes.push_back(*change);
      }
      break;
    case Command::Ports:
    case Command::Batch:
    case Command::Presets:
      break;
  }
  return Accepted(request);
}

}  // namespace

ParsedArgs ParseArgs(const QStringList& args) {
  ParsedArgs parsed = Parse(args);
  if (!parsed.request && parsed.exitCode == kExitUsage) {
    // What a script that asked for a document gets told: the command it named, refused.
    parsed.json = args.mid(1).contains("--json") || args.mid(1).contains("-json");
    for (const QString& arg : args.mid(1)) {
      if (CommandNamed(arg)) {
        parsed.command = arg.toStdString();
        break;
      }
    }
  }
  return parsed;
}

}  // namespace ccu::cli
