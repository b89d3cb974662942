/*
 * Turns the argument list into a ParsedArgs that holds either a Request to run or a text to print
 * with its exit status. ParseArgs calls Parse, which answers help and version first, then checks
 * which options go with the command and fills the Request. The first broken rule returns through
 * Usage, so a refused line never hands over a half-filled Request. ParseArgs then adds to a
 * refusal what a script needs to recognise it: the command named and whether --json was asked for.
 */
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
  // The %1 line of UsageDetails has its own line break after it, so the last one here would leave
  // a blank line in the help.
  list.chop(1);
  return list;
}

// Leaves request empty, which is how a caller tells a refusal from work to do. reason keeps the
// bare sentence for the JSON document, while text wraps it with the prefix, the synopsis and the
// help hint for a person to read.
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
  // Makes -json mean --json. By default Qt would read it as the bundled short options j, s, o and
  // n. ParseArgs looks for both spellings for the same reason.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{"h", "help"}, QT(TextId::OptHelp));
  const QCommandLineOption version("version", QT(TextId::OptVersion));
  const QCommandLineOption port("port", QT(TextId::OptPort), "NAME");
  const QCommandLineOption sim("sim", QT(TextId::OptSim));
  const QCommandLineOption noVerify("no-verify", QT(TextId::OptNoVerify));
  const QCommandLineOption yes("yes", QT(TextId::OptYes));
  const QCommandLineOption json("json", QT(TextId::OptJson));
  const QCommandLineOption jobs("jobs", QT(TextId::OptJobs), "N");
  const QCommandLineOption lang("lang", QT(TextId::OptLang), "zh|en");
  const QCommandLineOption preset("preset", QT(TextId::OptPreset), "MAKER/MODEL");
  const auto words = [](BatchText id) { return QString::fromStdString(Text(id)); };
  const QCommandLineOption check("check", words(BatchText::OptCheck));
  const QCommandLineOption skipMatching("skip-matching", words(BatchText::OptSkipMatching));
  const QCommandLineOption only("only", words(BatchText::OptOnly), "ROOM,ROOM");
  const QCommandLineOption failedFrom("failed-from", words(BatchText::OptFailedFrom), "FILE");
  const QCommandLineOption report("report", words(BatchText::OptReport), "FILE");
  parser.addOptions({help, version, port, sim, noVerify, yes, json, jobs, lang, preset, check, skipMatching, only,
                     failedFrom, report});
  parser.addPositionalArgument("command", QT(TextId::ArgCommand));

  // parse() only reports an error, where process() would print Qt's own message and exit, passing
  // by the usage text and the JSON refusal.
  if (!parser.parse(args)) return Usage(parser.errorText());
  if (parser.isSet(help)) {
    ParsedArgs out;
    // Qt's own headings are English: the run's language takes their place.
    QString options = parser.helpText().section('\n', 2);
    // section('\n', 2) has dropped Qt's usage line and the blank line below it, so the text should
    // begin with the heading. The 8 is the length of "Options:"; its line break stays. The
    // arguments heading is matched with a line break on both sides, so the word inside a
    // description is left alone.
    if (options.startsWith("Options:\n")) options.replace(0, 8, QT(TextId::UsageOptionsHeading));
    options.replace("\nArguments:\n", "\n" + QT(TextId::UsageArgumentsHeading) + "\n");
    out.text = (QT(TextId::UsageSynopsis) + "\n" + options + QT(TextId::UsageDetails).arg(OptionNameList())).toStdString();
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
  // An option given to the wrong command is refused, not ignored: someone who types it expects an
  // effect. These checks come before the branches below, so they hold for every command.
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
      // --jobs 0 is refused here although 0 is the value the field has without the option, where
      // it means all units at once. Text that is no number leaves ok false and is refused too.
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
  // Equal means both or neither was given; exactly one must be. Batch, presets and ports have
  // returned by now, as they take no port from the command line.
  if (parser.isSet(port) == parser.isSet(sim)) return Usage(QT(TextId::UsagePortOrSim));
  request.sim = parser.isSet(sim);
  request.port = parser.value(port).toStdString();
  if (!request.sim && request.port.empty()) return Usage(QT(TextId::UsagePortName));

  switch (*command) {
    case Command::Codes:
      // With --preset the file stays empty and the case ends here; StepOf tells the two sources
      // apart by which field is filled. Without it, codes falls through and needs one FILE like
      // the others.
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
        // The kind of its own lets a script tell a missing confirmation from a mistyped line.
        return Usage(QT(TextId::UsageEraseNeedsYes), "needs_yes");
      }
      break;
    case Command::Options:
      for (const QString& pair : rest) {
        const OptionPairCheck checked = CheckOptionPair(pair.toStdString());
        if (!checked.change && !checked.nearest.empty()) {
          // Without a '=' find gives npos and substr takes the whole word, so "abc=1" and "abc"
          // are both reported as "abc".
          const std::string name = pair.toStdString().substr(0, pair.toStdString().find('='));
          return Usage(QString::fromStdString(Text(BatchText::UsageUnknownOptionGuess, {.name = name, .reason = checked.nearest})));
        }
        const auto change = checked.change;
        if (!change) return Usage(QT(TextId::UsageNotAnOption, {.name = pair.toStdString()}));
        request.changes.push_back(*change);
      }
      break;
    // These have returned above. They are listed in place of a default so that a compiler can warn
    // when a new Command is not handled.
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
  // Help and version carry no request either, but their exit code is kExitDone, so they pass
  // through unchanged.
  if (!parsed.request && parsed.exitCode == kExitUsage) {
    // What a script that asked for a document gets told: the command it named, refused.
    parsed.json = args.mid(1).contains("--json") || args.mid(1).contains("-json");
    // Scans the raw arguments because the parser may have failed before it had any positional
    // ones: "--json --bogus erase" still gets the command erase. The first argument that is a
    // command's name counts.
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
