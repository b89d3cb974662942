#include "cli/cli_run.h"

#include <QEventLoop>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/progress_bar.h"
#include "config/ini_file.h"
#include "config/main_settings.h"
#include "link/frame_receiver.h"
#include "link/qt/qt_serial_device.h"
#include "link/send_queue.h"
#include "link/serial_port.h"
#include "link/tick.h"
#include "ops/controller.h"
#include "ops/mcu_image.h"
#include "sim/pty_server.h"

namespace ccu::cli {

namespace {

constexpr int kTickMs = 10;
// The erase and the options have no reply time-out of their own; a script must not wait for ever.
constexpr int kDirectReplyTicks = SendQueue::kReplyTimeoutTicks;
constexpr const char* kNoAnswer = "设备未连接";  // the queue's time-out box

void Say(std::FILE* err, const std::string& text) { std::fprintf(err, "ccu-cli: %s\n", text.c_str()); }

// Every box of the operations, kept in order; the first one decides the outcome.
class RecordingSink final : public NoticeSink {
 public:
  std::vector<Notice> shown;
  void Show(const Notice& notice) override { shown.push_back(notice); }
};

class CapturedOptions final : public OptionsView {
 public:
  std::optional<OptionsState> state;
  void ShowOptions(const OptionsState& s) override { state = s; }
};

// The link and the operations, wired as the window wires them.
struct Link {
  explicit Link(const std::string& configPath, ProgressGauge& gauge)
      : port(device), queue(port), controller(port, queue, configPath, gauge) {
    controller.SetOptionsView(&options);
  }
  void Tick() { RunTick(port, receiver, queue, controller, sink); }

  QtSerialDevice device;
  SerialPort port;
  FrameReceiver receiver;
  SendQueue queue;
  Controller controller;
  RecordingSink sink;
  CapturedOptions options;
};

// Ticks every 10 ms until step() gives an exit status.
int RunTicks(Link& link, const std::function<std::optional<int>()>& step) {
  QEventLoop loop;
  QTimer timer;
  timer.setInterval(kTickMs);
  int status = kExitFailed;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    link.Tick();
    if (const auto done = step()) {
      status = *done;
      timer.stop();
      loop.exit(0);
    }
  });
  timer.start();
  loop.exec();
  return status;
}

std::vector<std::string> PortNames() {
  std::vector<std::string> names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    std::string path = info.systemLocation().toStdString();
    if (path.starts_with("/dev/")) path = path.substr(5);
    names.push_back(path);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Readable(const std::string& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

// Keys 0 to 63 of section McuData from one file into another, in one write; a key missing in from
// stays missing. Throws IniWriteError.
void CopyImage(const std::string& from, const std::string& to) {
  static const std::string kMissing{'\0'};  // no INI value can hold it
  std::vector<std::string> keys;
  for (int i = 0; i < kChunkCount; ++i) keys.push_back(std::to_string(i));
  const std::vector<std::string> values = IniFile(from).ReadStrings(kMcuDataSection, keys, kMissing);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (values[i] != kMissing) pairs.emplace_back(keys[i], values[i]);
  }
  if (pairs.empty()) return;  // nothing to copy: the download then says "没有可用数据"
  IniFile(to).WriteStrings(kMcuDataSection, pairs);
}

// The box an operation ends with when it succeeds.
const char* SuccessText(Command command) {
  switch (command) {
    case Command::Read:
      return "读取成功";
    case Command::Download:
      return "下载成功";
    case Command::Codes:
      return "下载完毕";
    case Command::Erase:
      return "擦除成功";
    case Command::Options:
      return "设置成功";
    case Command::Ports:
      break;
  }
  return "";
}

}  // namespace

int Run(const Request& request, std::FILE* out, std::FILE* err) {
  if (request.command == Command::Ports) {
    for (const std::string& name : PortNames()) std::fprintf(out, "%s\n", name.c_str());
    return kExitDone;
  }
  if ((request.command == Command::Download || request.command == Command::Codes) && !Readable(request.file)) {
    Say(err, "cannot read " + request.file);
    return kExitFailed;
  }

  // The operations keep their settings in a Config.ini; ccu-cli writes none of its own, so they
  // get one in a folder that goes away at the end. A read lands there first and reaches FILE only
  // when the whole image is in.
  QTemporaryDir scratch;
  if (!scratch.isValid()) {
    Say(err, "no temporary folder: " + scratch.errorString().toStdString());
    return kExitFailed;
  }
  const std::string scratchConfig = scratch.filePath("Config.ini").toStdString();
  if (request.command == Command::Download) {
    // The download reads its image from the scratch Config.ini too: whatever the operations keep
    // beside their settings, none of it lands in or beside FILE.
    try {
      CopyImage(request.file, scratchConfig);
    } catch (const IniWriteError& e) {
      Say(err, e.what());
      return kExitFailed;
    }
  }

  // Declared first so that it outlives the port open on it.
  std::unique_ptr<sim::PtyServer> simulated;
  std::string portName = request.port;
  if (request.sim) {
    try {
      simulated = std::make_unique<sim::PtyServer>();
      simulated->Start();
    } catch (const std::exception& e) {
      Say(err, std::string("no simulated unit: ") + e.what());
      return kExitFailed;
    }
    portName = simulated->SlavePath();
  }

  const bool queued = request.command == Command::Read || request.command == Command::Download ||
                      request.command == Command::Codes;
  ProgressBar bar(err, request.command != Command::Codes && queued && IsTerminal(err));
  Link link(scratchConfig, bar);
  link.port.OpenClose(portName);
  if (link.port.Closed) {
    Say(err, "串口打开错误");
    return kExitFailed;
  }

  // Starts the operation; a box it gives at once (a bad file, a bad code text) ends it.
  std::optional<Notice> refused;
  try {
    switch (request.command) {
      case Command::Read:
        refused = link.controller.StartMemoryRead();
        break;
      case Command::Download:
        refused = link.controller.StartMemoryDownload();
        break;
      case Command::Codes:
        refused = link.controller.StartCodeTransfer(ReadInfoFromIniFile(request.file));
        break;
      case Command::Erase:
        refused = link.controller.EraseAll();
        break;
      case Command::Options:
        link.controller.ReadOptions();
        break;
      case Command::Ports:
        break;
    }
  } catch (const IniWriteError& e) {
    refused = Notice{e.what(), "ccu-cli", true};
  }
  if (refused) {
    Say(err, refused->text);
    return kExitFailed;
  }

  int ticks = 0;
  bool optionsWritten = false;
  const auto step = [&]() -> std::optional<int> {
    ++ticks;
    if (!link.sink.shown.empty()) {
      // The first box tells the outcome; a box that follows it in the same tick (what an
      // unfinished download has left in the unit) is said too.
      bar.Finish();
      for (const Notice& box : link.sink.shown) Say(err, box.text);
      return link.sink.shown.front().text == SuccessText(request.command) ? kExitDone : kExitFailed;
    }
    if (request.command == Command::Options && !optionsWritten && link.options.state) {
      if (request.changes.empty()) {
        std::fputs(FormatOptions(*link.options.state).c_str(), out);
        return kExitDone;
      }
      OptionsState state = *link.options.state;
      for (const OptionChange& change : request.changes) ApplyOptionChange(change, state);
      link.controller.WriteOptions(state);
      optionsWritten = true;
      ticks = 0;
    }
    if (queued && !link.queue.Busy) {
      // Ended without a box: the unit's last reply carried another chunk than the last.
      bar.Finish();
      Say(err, "the unit ended the exchange early");
      return kExitFailed;
    }
    if (!queued && ticks >= kDirectReplyTicks) {
      Say(err, kNoAnswer);
      return kExitFailed;
    }
    return std::nullopt;
  };
  const int status = RunTicks(link, step);
  if (status != kExitDone || request.command != Command::Read) return status;

  // The whole image is in: now FILE gets it, in one replacement of the file.
  try {
    CopyImage(scratchConfig, request.file);
  } catch (const IniWriteError& e) {
    Say(err, e.what());
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace ccu::cli
