// The link to one unit and the operations on it, wired once: the port, the receiver, the send
// queue and the controller, with the tick that counts their time and the arrivals that bring their
// replies. The session is also where an ending lands: it keeps what a read brought (McuData and a
// backup, when it has a Config.ini), fills the options dialog, tells the observer and shows the
// boxes of the notice table. The main window, the options dialog, ccu-cli, the tests and the
// benchmarks all hold one Session and call its tick from their timer.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/config_ini.h"
#include "link/frame_receiver.h"
#include "link/link_observer.h"
#include "link/send_queue.h"
#include "link/serial_device.h"
#include "link/serial_port.h"
#include "ops/notice.h"
#include "ops/notices.h"
#include "ops/controller.h"
#include "ops/outcome.h"
#include "ops/tick.h"

namespace ccu {

// Watches a session. The bytes on the port come through LinkObserver, what the receiver does
// through FrameObserver, and every ending as its outcome, then as each box it is told in.
class SessionObserver : public FrameObserver, public LinkObserver {
 public:
  void OnReplyFrame(std::span<const std::uint8_t>) override {}
  void OnSent(std::span<const std::uint8_t>) override {}
  void OnReceived(std::span<const std::uint8_t>) override {}
  // Before its boxes are shown; after what it brought is kept.
  virtual void OnOutcome(const Outcome&) {}
  // Before the box is shown.
  virtual void OnNotice(const Notice&) {}
};

// The options dialog, filled by 0xE0 replies whether it is open or not.
class OptionsView {
 public:
  virtual ~OptionsView() = default;
  virtual void ShowOptions(const OptionsState& state) = 0;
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
  // The session keeps the device by reference and takes its bytes-ready reports until it ends.
  // Without a Config.ini (ccu-cli) nothing is kept: a read's image is only in its outcome, and a
  // download needs its image handed in.
  Session(SerialDevice& device, std::optional<ConfigIni> config, NoticeSink* sink = nullptr,
          ProgressGauge* gauge = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The language its boxes are told in: the window's start-up choice.
  void SetLanguage(NoticeLanguage language) { language_ = language; }
  NoticeLanguage Language() const { return language_; }
  // Where notices go; nullptr drops them (nothing to show them on yet).
  void SetNoticeSink(NoticeSink* sink) { shown_.sink = sink; }
  // CGauge1; nullptr: progress goes nowhere.
  void SetGauge(ProgressGauge* gauge) { gauge_.target = gauge; }
  // The options dialog, filled by 0xE0 replies.
  void SetOptionsView(OptionsView* view) { options_ = view; }
  // Watchers, each told everything (the traffic monitor and a run recorder at once), in the order
  // they were added. One is removed before it ends; removing one that is not there does nothing.
  void AddObserver(SessionObserver* observer);
  void RemoveObserver(SessionObserver* observer);
  // Told of every chunk of the memory operations and of each backup kept; nullptr: none.
  void SetMemoryListener(MemoryListener* listener) {
    memory_ = listener;
    controller_.SetMemoryListener(listener);
  }
  // Timer1. The session runs it while ticks have something to count (a queued operation's
  // time-out, a frame partly received, the quiet counter) and stops it otherwise; without one,
  // whoever calls Tick decides when. nullptr: none.
  void SetTickTimer(TickTimer* timer);
  // The label of the next read's backup file.
  void SetBackupLabel(std::string label) { backupLabel_ = std::move(label); }
  // Where backups go when the folder beside Config.ini takes none (the user's own data folder).
  void SetBackupFallbackDir(std::string dir) { backupFallbackDir_ = std::move(dir); }
  const std::string& BackupFallbackDir() const { return backupFallbackDir_; }
  // The folders backups are kept in: beside Config.ini, then the fallback.
  std::vector<std::string> BackupDirs() const;
  // The clock a backup is named by; tests set one.
  void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }
  void SetVerifyAfterDownload(bool on) { controller_.SetVerifyAfterDownload(on); }
  bool VerifyAfterDownload() const { return controller_.VerifyAfterDownload(); }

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
  // "传送": the code set is saved in Config.ini once the transfer has started, whatever the unit
  // answers later.
  void StartCodeTransfer(const CodeSet& codes);
  void ReadOptions() {
    controller_.ReadOptions();
    SyncTimer();
  }
  void WriteOptions(const OptionsState& state) {
    controller_.WriteOptions(state);
    SyncTimer();
  }
  void StartMemoryRead() { Command(controller_.StartMemoryRead()); }
  // The image of Config.ini's McuData.
  void StartMemoryDownload();
  void StartMemoryDownload(const StoredImage& image) { Command(controller_.StartMemoryDownload(image)); }
  void EraseAll() { Command(controller_.EraseAll()); }
  // Stops the running queued operation; its ending is told as any other. False when none ran.
  bool Abort() {
    const auto stopped = controller_.Abort();
    if (stopped) Finish(*stopped);
    SyncTimer();
    return stopped.has_value();
  }
  // Reads the unit and compares it with an image.
  void StartCompare(const std::vector<ChunkData>& reference) { Command(controller_.StartCompare(reference)); }
  // The same with the image of a file (a backup).
  void StartCompareWith(const std::string& imageFile);
  // A backup becomes the image to download (McuData of Config.ini); name is how the box calls it.
  // Nothing while an exchange runs.
  void LoadImage(const std::string& imageFile, const std::string& name);
  // The image to download saved to a file: choose gives the path (nothing: the user gave up),
  // asked only once the stored image is known to be whole.
  void SaveImage(const std::function<std::optional<std::string>()>& choose);

  bool HasConfig() const { return config_.has_value(); }
  const ConfigIni& Config() const { return *config_; }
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
    void Show(const Notice& notice) override {
      session->observers_.OnNotice(notice);
      // The timer set right first: the box's own loop is where the following ticks run.
      session->SyncTimer();
      if (sink) sink->Show(notice);
    }
  };
  // Tells every watcher; the port and the tick see one observer, and none while nobody watches.
  struct Observers final : SessionObserver {
    std::vector<SessionObserver*> list;
    // A watcher may go while it is told (a box closes the monitor): each call walks a copy.
    template <typename Call>
    void Each(Call&& call) const {
      const std::vector<SessionObserver*> now = list;
      for (SessionObserver* o : now) call(*o);
    }
    void OnReplyFrame(std::span<const std::uint8_t> f) override { Each([&](auto& o) { o.OnReplyFrame(f); }); }
    void OnDropped(std::span<const std::uint8_t> b, DropReason r) override { Each([&](auto& o) { o.OnDropped(b, r); }); }
    void OnReplyTimeout() override { Each([](auto& o) { o.OnReplyTimeout(); }); }
    void OnSent(std::span<const std::uint8_t> b) override { Each([&](auto& o) { o.OnSent(b); }); }
    void OnReceived(std::span<const std::uint8_t> b) override { Each([&](auto& o) { o.OnReceived(b); }); }
    void OnOutcome(const Outcome& outcome) override { Each([&](auto& o) { o.OnOutcome(outcome); }); }
    void OnNotice(const Notice& notice) override { Each([&](auto& o) { o.OnNotice(notice); }); }
  };
  SessionObserver* Watching() { return observers_.list.empty() ? nullptr : &observers_; }
  struct EndingsSlot : Endings {
    Session* session = nullptr;
    bool Finish(const Outcome& outcome) override { return session->Finish(outcome); }
  };
  // Keeps, tells and shows an ending; true when a box was shown.
  bool Finish(Outcome outcome);
  // What a finished read brings: the backup (beside Config.ini, else in the fallback folder), then
  // McuData.
  void Keep(Outcome& outcome);
  // A command may have started an exchange.
  void Command(const std::optional<Outcome>& refused) {
    if (refused) Finish(*refused);
    SyncTimer();
  }
  void SyncTimer();

  SerialDevice& device_;
  TickTimer* timer_ = nullptr;
  std::optional<ConfigIni> config_;
  GaugeSlot gauge_;
  ShownNotices shown_;
  EndingsSlot endings_;
  Observers observers_;
  OptionsView* options_ = nullptr;
  MemoryListener* memory_ = nullptr;
  std::string backupLabel_;
  std::string backupFallbackDir_;
  std::function<std::time_t()> clock_;
  NoticeLanguage language_ = NoticeLanguage::Chinese;
  SerialPort port_;
  FrameReceiver receiver_;
  SendQueue queue_;
  Controller controller_;
};

}  // namespace ccu
