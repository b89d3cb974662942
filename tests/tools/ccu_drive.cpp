// ccu-drive: the tool's link and operations without the window, for tests that kill the program
// or take its disk away. It opens the port, runs the commands one after the other on the 10 ms
// tick, as the main window's buttons would, and prints on stdout:
//   start COMMAND      before each command
//   progress N         each value the gauge gets
//   box TITLE|TEXT     each box (platform errors such as "Unable to write to ..." included)
//   end COMMAND        when the command has ended (its box shown and the queue idle, or nothing
//                      more to wait for)
// Lines are flushed at once, so a test can act on them.
//
//   ccu-drive --port /dev/pts/7 --config DIR/Config.ini read
//   ccu-drive --port P --config C transfer "A5 01|B6||0D|9600|无校验" download erase
//   ccu-drive --port P --config C --label 教室1 read read     (the backups' label)
//   ccu-drive --port P --config C save-codes 200
// save-codes N saves N code sets into Config.ini one after the other, as N transfers would, with
// Open the number of the save; save-image N saves N images as N reads would, chunk 0 holding the
// number of the save. Before each save they read back what the previous one stored, and print
//   lost N             when it is no longer there (another program wrote over it)
// save-backups N writes N backups with the label as N reads would, as fast as it can, of an image
// whose every digit is the label's first character (a hex digit).
//
// Exit status: 0 when every command ended, 1 on bad arguments, 2 when the port does not open,
// 3 when a command did not end within its limit.
#include <QCoreApplication>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/backup_store.h"
#include "config/config_ini.h"
#include "link/qt/qt_serial_device.h"
#include "ops/notices.h"
#include "ops/session.h"

namespace {

constexpr int kTickMs = 10;
// Longest a command may take: a read at line rate needs about 300 ticks.
constexpr int kCommandTicks = 3000;
// Ticks after a command's last box during which a late box would still be seen.
constexpr int kSettleTicks = 20;
// Erase and the options read wait this long for their answer; nothing else waits for them.
constexpr int kDirectTicks = 150;

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

struct PrintingSink : ccu::NoticeSink {
  int shown = 0;
  void Show(const ccu::Notice& notice) override {
    ++shown;
    Say("box " + notice.title + "|" + notice.text);
  }
};

struct PrintingGauge : ccu::ProgressGauge {
  void SetProgress(int percent) override { Say("progress " + std::to_string(percent)); }
};

struct PrintingOptions : ccu::OptionsView {
  int shown = 0;
  void ShowOptions(const ccu::OptionsState& state) override {
    ++shown;
    Say("options delay " + std::to_string(state.delayIndex));
  }
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!s.empty() && s.back() == sep) parts.emplace_back();
  return parts;
}

int Usage() {
  std::fputs("usage: ccu-drive --port PATH --config FILE [--tick-ms N] [--label TEXT] COMMAND...\n"
             "commands: read, download, erase, options, transfer \"OPEN|CLOSE|VIDEO|RGB|BAUD|PARITY\", save-codes N,\n"
             "  save-image N, save-backups N\n",
             stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string portName, configPath, label;
  int tickMs = kTickMs;
  std::vector<std::pair<std::string, std::string>> commands;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) {
      portName = argv[++i];
    } else if (a == "--config" && i + 1 < argc) {
      configPath = argv[++i];
    } else if (a == "--tick-ms" && i + 1 < argc) {
      tickMs = std::atoi(argv[++i]);
    } else if (a == "--label" && i + 1 < argc) {
      label = argv[++i];
    } else if ((a == "transfer" || a == "save-codes" || a == "save-image" || a == "save-backups") && i + 1 < argc) {
      commands.emplace_back(a, argv[++i]);
    } else if (a == "read" || a == "download" || a == "erase" || a == "options") {
      commands.emplace_back(a, "");
    } else {
      return Usage();
    }
  }
  if (portName.empty() || configPath.empty() || commands.empty()) return Usage();

  ccu::QtSerialDevice device;
  PrintingSink sink;
  PrintingGauge gauge;
  PrintingOptions options;
  // The tool's own Config.ini, which other copies may share.
  ccu::Session session(device, ccu::ConfigIni::Shared(configPath), &sink, &gauge);
  session.SetOptionsView(&options);
  session.SetBackupLabel(label);

  if (!session.PortButton(portName)) return 2;  // its box said so
  const auto tick = [&] {
    session.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(tickMs));
  };

  for (const auto& [name, argument] : commands) {
    Say("start " + name);
    const int shownBefore = sink.shown;
    const int optionsBefore = options.shown;
    if (name == "save-codes") {
      const int count = std::atoi(argument.c_str());
      for (int n = 1; n <= count; ++n) {
        if (n > 1 && ccu::ReadInfoFromIniFile(configPath).open != std::to_string(n - 1)) Say("lost " + std::to_string(n - 1));
        const ccu::CodeSet codes{std::to_string(n), "0", "0", "0", "9600", "无校验"};
        if (const auto failed = ccu::FileFailureNotice(session.Config().SaveCodeSet(codes), session.Language())) Say("box " + failed->title + "|" + failed->text);
      }
      Say("end " + name);
      continue;
    }
    if (name == "save-backups") {
      const std::vector<std::string> values(64, std::string(256, label.empty() ? '0' : label.front()));
      const ccu::BackupStore store(session.Config().BackupDir());
      for (int n = std::atoi(argument.c_str()); n > 0; --n) {
        if (const auto failed = ccu::FileFailureNotice(store.Write(values, label, std::time(nullptr)), session.Language())) Say("box " + failed->title + "|" + failed->text);
      }
      Say("end " + name);
      continue;
    }
    if (name == "save-image") {
      const auto imageOf = [](int n) {
        std::vector<std::string> values(64, std::string(256, '0'));
        const std::string digits = std::to_string(n);
        values[0].replace(0, digits.size(), digits);
        return values;
      };
      const int count = std::atoi(argument.c_str());
      for (int n = 1; n <= count; ++n) {
        if (n > 1 && session.Config().ReadMcuData(1).front() != imageOf(n - 1).front()) Say("lost " + std::to_string(n - 1));
        if (const auto failed = ccu::FileFailureNotice(session.Config().SaveMcuData(imageOf(n)), session.Language())) Say("box " + failed->title + "|" + failed->text);
      }
      Say("end " + name);
      continue;
    }
    const bool queued = name == "read" || name == "download" || name == "transfer";
    // As the window does: a refusal or a platform error is shown in its box, and the program goes on.
    if (name == "read") {
      session.StartMemoryRead();
    } else if (name == "download") {
      session.StartMemoryDownload();
    } else if (name == "erase") {
      session.EraseAll();
    } else if (name == "options") {
      session.ReadOptions();
    } else {
      const auto f = Split(argument, '|');
      if (f.size() != 6) return Usage();
      session.StartCodeTransfer({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    const auto ended = [&] {
      if (queued) return !session.IsBusy();  // its box, or the one that refused it, was shown by then
      return sink.shown != shownBefore || options.shown != optionsBefore;
    };
    int ticks = 0;
    const int limit = queued ? kCommandTicks : kDirectTicks;
    while (!ended() && ticks < limit) {
      tick();
      ++ticks;
    }
    if (queued && !ended()) {
      Say("timeout " + name);
      return 3;
    }
    for (int i = 0; i < kSettleTicks; ++i) tick();
    Say("end " + name);
  }
  return 0;
}
