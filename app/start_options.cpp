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

// The options' descriptions, in the language of the run's catalogue (English for the manual pages).
// clang-format off
const char* const kHelp = QT_TRANSLATE_NOOP("StartOptionParser", "显示选项后退出。");
const char* const kVersionText = QT_TRANSLATE_NOOP("StartOptionParser", "显示程序名和版本后退出。");
const char* const kSim = QT_TRANSLATE_NOOP("StartOptionParser", "启动模拟中控，并把它的串口填入串口框。");
const char* const kSimInProcess = QT_TRANSLATE_NOOP("StartOptionParser", "在程序内的串口 SIM 上运行模拟中控，不用伪终端。");
const char* const kScreenshot = QT_TRANSLATE_NOOP("StartOptionParser", "启动后把主窗口存为 PNG 图片 FILE，然后退出。");
const char* const kPort = QT_TRANSLATE_NOOP("StartOptionParser", "在串口框中填入 NAME，代替保存的串口。");
const char* const kClick = QT_TRANSLATE_NOOP("StartOptionParser", "运行后按下主窗口或存储映像窗口的按钮 BUTTON；可重复。");
const char* const kMenu = QT_TRANSLATE_NOOP("StartOptionParser", "运行后打开菜单栏的菜单 NAME（MenuFile、MenuDevice、MenuTools、MenuHelp）；主窗口的截图包括它。");
const char* const kExitAfter = QT_TRANSLATE_NOOP("StartOptionParser", "主窗口第一次绘制 N 毫秒后退出。");
const char* const kWindow = QT_TRANSLATE_NOOP("StartOptionParser", "同时显示窗口 NAME（memory：存储映像窗口，monitor：通讯监视，options、presets：两个对话框，about：关于）；--screenshot 保存该窗口（screen：整个屏幕）。");
const char* const kShotDelay = QT_TRANSLATE_NOOP("StartOptionParser", "第一次绘制 N 毫秒后截图。");
const char* const kLang = QT_TRANSLATE_NOOP("StartOptionParser", "窗口的语言：zh（中文）或 en（英文）；优先于 Config.ini 和系统的设置。");
const char* const kCloseBoxes = QT_TRANSLATE_NOOP("StartOptionParser", "把每个提示框以“box TITLE|TEXT”写到标准错误输出，并在 N 毫秒后关闭（供脚本运行）。");
const char* const kDescription = QT_TRANSLATE_NOOP("StartOptionParser", "经 RS-232 串口设置教室中控。");
// What is wrong with the command line, in the language of --help.
const char* const kUnexpected = QT_TRANSLATE_NOOP("StartOptionParser", "多余的参数 %1");
const char* const kLangValue = QT_TRANSLATE_NOOP("StartOptionParser", "--lang 只取 zh 或 en，不取 %1");
const char* const kNumber = QT_TRANSLATE_NOOP("StartOptionParser", "--%1 取毫秒数");
// clang-format on

QString T(const char* text) { return QCoreApplication::translate("StartOptionParser", text); }

}  // namespace

StartOptionParser::StartOptionParser()
    : help_(QStringList{"h", "help"}, T(kHelp)),
      version_(QStringList{"v", "version"}, T(kVersionText)),
      sim_("sim", T(kSim)),
      simInProcess_("sim-in-process", T(kSimInProcess)),
      screenshot_("screenshot", T(kScreenshot), "FILE"),
      port_("port", T(kPort), "NAME"),
      click_("click", T(kClick), "BUTTON"),
      menu_("menu", T(kMenu), "NAME"),
      exitAfter_("exit-after-ms", T(kExitAfter), "N"),
      window_("window", T(kWindow), "NAME"),
      shotDelay_("screenshot-after-ms", T(kShotDelay), "N"),
      lang_("lang", T(kLang), "LANG"),
      closeBoxes_("close-boxes-after-ms", T(kCloseBoxes), "N") {
  parser_.setApplicationDescription(T(kDescription));
  parser_.addOptions({help_, version_, sim_, simInProcess_, lang_, screenshot_, window_, shotDelay_, port_, click_,
                      menu_, exitAfter_, closeBoxes_});
}

std::optional<int> StartOptionParser::AnswerInfoOptions(const QStringList& arguments) {
  // A wrong option is Parse's to tell: --help answers whatever else the line holds.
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
    Print(stderr, "ccu-config: " + T(kUnexpected).arg(parser_.positionalArguments().first()) + "\n");
    return std::nullopt;
  }
  StartOptions o;
  o.sim = parser_.isSet(sim_);
  o.simInProcess = parser_.isSet(simInProcess_);
  if (parser_.isSet(lang_)) {
    o.language = ccu::ParseLanguageOption(parser_.value(lang_).toStdString());
    if (!o.language) {
      Print(stderr, "ccu-config: " + T(kLangValue).arg(parser_.value(lang_)) + "\n");
      return std::nullopt;
    }
  }
  // The numbers of scripted runs: a wrong one would wait for ever or not at all.
  const auto number = [&](const QCommandLineOption& option, std::optional<int>& into) {
    if (!parser_.isSet(option)) return true;
    into = Number(parser_.value(option));
    if (!into) Print(stderr, "ccu-config: " + T(kNumber).arg(option.names().first()) + "\n");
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

QStringList WithoutWindowSystemOptions(const QStringList& arguments) {
  // Qt 6's QGuiApplication, QApplication and xcb options: those that take a value take the next
  // argument, or one after "=" (-style=fusion).
  static const QStringList withValue{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                     "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style",
                                     "stylesheet", "name", "title", "visual", "icon", "qmljsdebugger"};
  static const QStringList flags{"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
  QStringList kept;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    const QString name = i == 0 || !arg.startsWith('-') ? QString() : arg.mid(arg.startsWith("--") ? 2 : 1);
    const qsizetype equals = name.indexOf('=');
    if (equals > 0 && withValue.contains(name.left(equals))) continue;
    if (flags.contains(name)) continue;
    if (withValue.contains(name)) {
      ++i;  // and its value
      continue;
    }
    kept.push_back(arg);
  }
  return kept;
}

std::optional<ccu::Language> LanguageArgument(const QStringList& arguments) {
  std::optional<ccu::Language> chosen;
  for (int i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--lang" && i + 1 < arguments.size()) {
      chosen = ccu::ParseLanguageOption(arguments[i + 1].toStdString());
    } else if (arguments[i].startsWith("--lang=")) {
      chosen = ccu::ParseLanguageOption(arguments[i].mid(7).toStdString());
    }
  }
  return chosen;
}
