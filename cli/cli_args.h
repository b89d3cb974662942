// ccu-cli's command line, read with QCommandLineParser.
#pragma once

#include <QStringList>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/option_names.h"

namespace ccu::cli {

// Exit status of ccu-cli.
inline constexpr int kExitDone = 0;     // the unit did what was asked
inline constexpr int kExitFailed = 1;   // the unit failed or did not answer, or the file was unusable
inline constexpr int kExitUsage = 2;    // the command line was wrong

enum class Command { Read, Download, Erase, Codes, Options, Compare, Ports, Batch, Presets };

struct Request {
  Command command = Command::Ports;
  std::string port;  // as the port box takes it: ttyUSB0, pts/3, /dev/ttyS1, COM3
  bool sim = false;  // the simulated unit inside the process instead of a port
  std::string file;  // read, download, codes
  std::string preset;  // codes --preset MAKER/MODEL, instead of file
  bool verify = true;  // download: read the unit back and compare
  std::vector<OptionChange> changes;  // options NAME=VALUE ...
  bool json = false;  // one JSON document on stdout
  int jobs = 0;       // batch: units at once, 0 for all
  std::string report;  // batch: the run's document (as --json prints it) also into this file
  std::set<std::string> only;  // batch: just these rooms (empty: every room, unless failedFrom)
  std::string failedFrom;      // batch: just the rooms this report says did not succeed
  bool check = false;          // batch: read and compare each unit, write nothing
  bool skipMatching = false;   // batch: compare first, write only what differs
};

struct ParsedArgs {
  std::optional<Request> request;  // nothing: exit with exitCode after printing text
  int exitCode = kExitDone;
  std::string text;    // help (stdout) or the usage error (stderr)
  // A refused command line: why (without the synopsis), its kind ("usage", "needs_yes"), the
  // command it named (empty: none) and whether it asked for --json.
  std::string reason;
  std::string reasonKind;
  std::string command;
  bool json = false;
};

// args as QCoreApplication::arguments() gives them, program name first.
ParsedArgs ParseArgs(const QStringList& args);

}  // namespace ccu::cli
