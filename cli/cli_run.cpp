#include "cli/cli_run.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/progress_bar.h"
#include "config/config_ini.h"
#include "link/qt/port_names.h"
#include "link/qt/qt_serial_device.h"
#include "ops/mcu_image.h"
#include "ops/session.h"
#include "sim/line_device.h"
#ifndef _WIN32
#include "sim/pty_server.h"
#endif

namespace ccu::cli {

namespace {

constexpr int kTickMs = 10;
// The erase and the options have no reply time-out of their own; a script must not wait for ever.
constexpr int kDirectReplyTicks = SendQueue::kReplyTimeoutTicks;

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

// The session, wired as the window wires it: boxes are recorded, the gauge is the bar.
struct Link {
  Link(SerialDevice& device, const std::string& configPath, ProgressGauge& gauge)
      : session(device, ConfigIni(configPath), &sink, &gauge) {
    session.SetOptionsView(&options);
  }
  void Tick() { session.Tick(); }

  RecordingSink sink;
  CapturedOptions options;
  Session session;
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

bool Readable(const std::string& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

// Section McuData from one file into another, in one write; a key missing in from becomes "0",
// which a download refuses as it refuses a missing key.
std::optional<Notice> CopyImage(const std::string& from, const std::string& to) {
  std::optional<Notice> unread;
  const auto values = ConfigIni(from).ReadMcuData(kChunkCount, &unread);
  if (unread) return unread;
  return ConfigIni(to).SaveMcuData(values);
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
    std::vector<std::string> names = SystemSerialPorts();
    SortPortNames(names);
    for (const std::string& name : names) std::fprintf(out, "%s\n", name.c_str());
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
    if (const auto failed = CopyImage(request.file, scratchConfig)) {
      Say(err, failed->text);
      return kExitFailed;
    }
  }

  // The simulated unit as ccu-config --sim serves it: on a pseudo-terminal where there is one,
  // else behind the device. Declared first so that it outlives the port open on it.
  std::string portName = request.port;
#ifndef _WIN32
  std::unique_ptr<sim::PtyServer> simulated;
  if (request.sim) {
    try {
      simulated = std::make_unique<sim::PtyServer>();
      simulated->Start();
      portName = simulated->SlavePath();
    } catch (const std::exception&) {
      simulated.reset();
    }
  }
#endif
  QtSerialDevice systemDevice;
  std::unique_ptr<sim::LineDevice> simLine;
  if (request.sim && portName.empty()) {
    simLine = std::make_unique<sim::LineDevice>(systemDevice);
    portName = sim::LineDevice::kPortName;
  }
  SerialDevice& device = simLine ? static_cast<SerialDevice&>(*simLine) : systemDevice;

  const bool queued = request.command == Command::Read || request.command == Command::Download ||
                      request.command == Command::Codes;
  ProgressBar bar(err, request.command != Command::Codes && queued && IsTerminal(err));
  Link link(device, scratchConfig, bar);
  if (!link.session.PortButton(portName)) {
    for (const Notice& box : link.sink.shown) Say(err, box.text);  // "串口打开错误"
    return kExitFailed;
  }

  // Starts the operation; a box it gives at once (a bad file, a bad code text) ends it.
  switch (request.command) {
    case Command::Read:
      link.session.StartMemoryRead();
      break;
    case Command::Download:
      link.session.Ops().SetVerifyAfterDownload(request.verify);
      link.session.StartMemoryDownload();
      break;
    case Command::Codes: {
      std::optional<Notice> unread;
      const CodeSet codes = ReadInfoFromIniFile(request.file, &unread);
      if (unread) {
        Say(err, unread->text);
        return kExitFailed;
      }
      link.session.StartCodeTransfer(codes);
      break;
    }
    case Command::Erase:
      link.session.EraseAll();
      break;
    case Command::Options:
      link.session.ReadOptions();
      break;
    case Command::Ports:
      break;
  }
  if (!link.sink.shown.empty()) {
    for (const Notice& box : link.sink.shown) Say(err, box.text);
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
      link.session.WriteOptions(state);
      optionsWritten = true;
      ticks = 0;
    }
    if (queued && !link.session.IsBusy()) {
      // Ended without a box. The operations box every ending today; a script must still not wait.
      bar.Finish();
      Say(err, "the unit ended the exchange early");
      return kExitFailed;
    }
    if (!queued && ticks >= kDirectReplyTicks) {
      Say(err, NoConnection().text);  // what the queue's time-out says
      return kExitFailed;
    }
    return std::nullopt;
  };
  const int status = RunTicks(link, step);
  if (status != kExitDone || request.command != Command::Read) return status;

  // The whole image is in: now FILE gets it, in one replacement of the file.
  if (const auto failed = CopyImage(scratchConfig, request.file)) {
    Say(err, failed->text);
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace ccu::cli
