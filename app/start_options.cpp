#include "app/start_options.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void Print(std::FILE* to, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), to);
  std::fflush(to);
}

std::optional<int> Number(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok && value >= 0 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

StartOptionParser::StartOptionParser()
    : help_(QStringList{"h", "help"}, "Show the options and exit."),
      version_(QStringList{"v", "version"}, "Print the program's name and version and exit."),
      sim_("sim", "Start a simulated control unit and put its port into the port box."),
      simInProcess_("sim-in-process",
                    "Serve the simulated unit inside the tool, on the port SIM, without a pseudo-terminal."),
      screenshot_("screenshot", "Save a PNG of the main window after start-up and exit.", "FILE"),
      port_("port", "Put NAME into the port box instead of the saved port.", "NAME"),
      click_("click", "Press the button BUTTON (main or memory window) once running; repeatable.", "BUTTON"),
      menu_("menu", "Open the menu NAME of the menu bar once running (MenuFile, MenuDevice, MenuTools, MenuHelp); "
            "a screenshot of the main window shows it.",
            "NAME"),
      exitAfter_("exit-after-ms", "Quit N ms after the main window's first paint.", "N"),
      window_("window",
              "Also show window NAME (memory: the memory window, monitor: the traffic monitor, options, presets: "
              "the dialogs, about: the About box); --screenshot saves that window (screen: the whole screen).",
              "NAME"),
      shotDelay_("screenshot-after-ms", "Take the screenshot N ms after the first paint.", "N"),
      lang_("lang", "The windows' language: zh (Chinese) or en (English); overrides Config.ini and the system's.",
            "LANG"),
      closeBoxes_("close-boxes-after-ms",
                  "Write every box on stderr as \"box TITLE|TEXT\" and close it after N ms (for scripted runs).",
                  "N") {
  parser_.setApplicationDescription("Sets up a classroom central-control unit over RS-232.");
  parser_.addOptions({help_, version_, sim_, simInProcess_, lang_, screenshot_, window_, shotDelay_, port_, click_,
                      menu_, exitAfter_, closeBoxes_});
}

std::optional<int> StartOptionParser::AnswerInfoOptions(const QStringList& arguments) {
  // Unknown options are the window system's (-platform) or wrong: Parse tells which, later.
  parser_.parse(arguments);
  if (parser_.isSet(help_)) {
    Print(stdout, parser_.helpText());
    return 0;
  }
  if (parser_.isSet(version_)) {
    Print(stdout, QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion() + '\n');
    return 0;
  }
  return std::nullopt;
}

std::optional<StartOptions> StartOptionParser::Parse(const QStringList& arguments) {
  if (!parser_.parse(arguments)) {
    Print(stderr, "ccu-config: " + parser_.errorText() + "\n");
    return std::nullopt;
  }
  if (!parser_.positionalArguments().isEmpty()) {
    Print(stderr, "ccu-config: unexpected argument " + parser_.positionalArguments().first() + "\n");
    return std::nullopt;
  }
  StartOptions o;
  o.sim = parser_.isSet(sim_);
  o.simInProcess = parser_.isSet(simInProcess_);
  if (parser_.isSet(lang_)) {
    o.language = ccu::ParseLanguageOption(parser_.value(lang_).toStdString());
    if (!o.language) {
      Print(stderr, "ccu-config: --lang takes zh or en, not " + parser_.value(lang_) + "\n");
      return std::nullopt;
    }
  }
  // The numbers of scripted runs: a wrong one would wait for ever or not at all.
  const auto number = [&](const QCommandLineOption& option, std::optional<int>& into) {
    if (!parser_.isSet(option)) return true;
    into = Number(parser_.value(option));
    if (!into) Print(stderr, "ccu-config: --" + option.names().first() + " takes a number of milliseconds\n");
    return into.has_value();
  };
  std::optional<int> shotDelay;
  if (!number(exitAfter_, o.exitAfterMs) || !number(closeBoxes_, o.closeBoxesAfterMs) || !number(shotDelay_, shotDelay)) {
    return std::nullopt;
  }
  o.screenshotAfterMs = shotDelay.value_or(0);
  if (parser_.isSet(screenshot_)) o.screenshot = parser_.value(screenshot_);
  if (parser_.isSet(window_)) o.window = parser_.value(window_);
  if (parser_.isSet(port_)) o.port = parser_.value(port_);
  o.clicks = parser_.values(click_);
  if (parser_.isSet(menu_)) o.menu = parser_.value(menu_);
  return o;
}
