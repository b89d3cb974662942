// ccu-cli: back up, restore, erase and load codes into a unit without the window. Run
// `ccu-cli --help` for the commands.
#include <QCoreApplication>
#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif

#include "cli/cli_args.h"
#include "cli/cli_run.h"
#include "cli/console_out.h"
#include "cli/cli_texts.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // What is printed goes through cli/console_out.h; this is for anything else that reaches the
  // console as bytes (Qt's own warnings).
  SetConsoleOutputCP(CP_UTF8);
#endif
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("ccu-cli");
  ccu::cli::ChooseLanguage(QCoreApplication::arguments());
  const ccu::cli::ParsedArgs parsed = ccu::cli::ParseArgs(QCoreApplication::arguments());
  if (!parsed.request) {
    if (parsed.json) ccu::cli::PrintRefusal(parsed, stdout);
    ccu::cli::Print(parsed.exitCode == ccu::cli::kExitDone ? stdout : stderr, parsed.text);
    return parsed.exitCode;
  }
  return ccu::cli::Run(*parsed.request, stdout, stderr);
}
