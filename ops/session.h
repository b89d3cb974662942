// The link to one unit and the operations on it, wired once: the port, the receiver, the send
// queue and the controller, with the tick that counts their time and the arrivals that bring their
// replies. The main window, the options dialog, the tools, the tests and the benchmarks all hold
// one Session and call its tick from their timer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "config/config_ini.h"
#include "link/frame_receiver.h"
#include "link/link_observer.h"
#include "link/send_queue.h"
#include "link/serial_device.h"
#include "link/serial_port.h"
#include "notice/notice.h"
#include "ops/controller.h"
#include "ops/tick.h"

namespace ccu {

// Watches a session. A notice is what ends or refuses an operation (a queued one has ended when
// the queue is idle again), so a front end without windows learns from OnNotice how its command
// went. Set none and nothing is called.
// The bytes on the port come through LinkObserver, the tick's own events through FrameObserver.
class SessionObserver : public FrameObserver, public LinkObserver {
 public:
  void OnReplyFrame(std::span<const std::uint8_t>) override {}
  void OnSent(std::span<const std::uint8_t>) override {}
  void OnReceived(std::span<const std::uint8_t>) override {}
  // Before the notice is shown.
  virtual void OnNotice(const Notice&) {}
};

// The 10 ms timer as a session drives it.
class TickTimer {
 public:
  virtual ~TickTimer() = default;
  // Starts a timer that stands still; a running one keeps its phase.
  virtual void Run() = 0;
  virtual void Stop() = 0;
};

class Session {
 public:
  // device and config outlive nothing here: the session keeps the device by reference, and takes
  // its bytes-ready reports until it ends.
  Session(SerialDevice& device, ConfigIni config, NoticeSink* sink = nullptr, ProgressGauge* gauge = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Where notices go; nullptr drops them (nothing to show them on yet).
  void SetNoticeSink(NoticeSink* sink) { shown_.sink = sink; }
  // CGauge1; nullptr: progress goes nowhere.
  void SetGauge(ProgressGauge* gauge) { gauge_.target = gauge; }
  // The options dialog, filled by 0xE0 replies.
  void SetOptionsView(OptionsView* view) { controller_.SetOptionsView(view); }
  void SetObserver(SessionObserver* observer) {
    shown_.observer = observer;
    port_.SetObserver(observer);
  }
  SessionObserver* Observer() const { return shown_.observer; }
  // Timer1. The session runs it while ticks have something to count (a queued operation's
  // time-out, a frame partly received, the quiet counter) and stops it otherwise; without one,
  // whoever calls Tick decides when. nullptr: none.
  void SetTickTimer(TickTimer* timer);

  // Timer1Timer.
  void Tick();
  // The device reported bytes: the tick's receiving half at once, so that a reply is dispatched,
  // and the next request sent, as its last byte comes in. Only ticks count time.
  void BytesArrived();
  bool TicksPending() const { return ccu::TicksPending(receiver_, queue_) || device_.BytesUnderWay(); }
  // The port button: opens the named port, or closes the open one. A failed open shows "串口打开错误".
  // Returns whether a port is open now.
  bool PortButton(const std::string& name);
  bool IsOpen() const { return !port_.Closed; }
  // A queued operation runs; commands that would start another exchange do nothing meanwhile.
  bool IsBusy() const { return queue_.Busy; }

  // The commands; each shows its refusal or failure, the end comes later through the replies.
  void StartCodeTransfer(const CodeSet& codes) { Command(controller_.StartCodeTransfer(codes)); }
  void ReadOptions() {
    controller_.ReadOptions();
    SyncTimer();
  }
  void WriteOptions(const OptionsState& state) {
    controller_.WriteOptions(state);
    SyncTimer();
  }
  void StartMemoryRead() { Command(controller_.StartMemoryRead()); }
  void StartMemoryDownload() { Command(controller_.StartMemoryDownload()); }
  void EraseAll() { Command(controller_.EraseAll()); }
  // Reads the unit and compares it with a backup (Controller::StartCompare).
  void StartCompare(const std::vector<ChunkData>& reference) { Command(controller_.StartCompare(reference)); }

  const ConfigIni& Config() const { return config_; }
  // The parts, for tests and tools that look inside.
  SerialPort& Port() { return port_; }
  FrameReceiver& Receiver() { return receiver_; }
  SendQueue& Queue() { return queue_; }
  Controller& Ops() { return controller_; }

 private:
  struct GaugeSlot : ProgressGauge {
    ProgressGauge* target = nullptr;
    void SetProgress(int percent) override {
      if (target) target->SetProgress(percent);
    }
  };
  struct ShownNotices : NoticeSink {
    Session* session = nullptr;
    NoticeSink* sink = nullptr;
    SessionObserver* observer = nullptr;
    void Show(const Notice& notice) override {
      if (observer) observer->OnNotice(notice);
      // The timer set right first: the box's own loop is where the following ticks run.
      session->SyncTimer();
      if (sink) sink->Show(notice);
    }
  };
  void Show(const std::optional<Notice>& notice) {
    if (notice) shown_.Show(*notice);
  }
  // A command may have started an exchange.
  void Command(const std::optional<Notice>& notice) {
    Show(notice);
    SyncTimer();
  }
  void SyncTimer();

  SerialDevice& device_;
  TickTimer* timer_ = nullptr;
  ConfigIni config_;
  GaugeSlot gauge_;
  ShownNotices shown_;
  SerialPort port_;
  FrameReceiver receiver_;
  SendQueue queue_;
  Controller controller_;
};

}  // namespace ccu
