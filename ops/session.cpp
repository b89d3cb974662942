#include "ops/session.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "config/backup_store.h"
#include "ops/notices.h"
#include "config/platform/utf8_path.h"

namespace ccu {

namespace {

// *unread: the file is there but could not be read (or is over the size bound, or a folder); it is
// named with the reason, never taken for a missing image.
StoredImage ImageIn(const ConfigIni& file, FileFailure* unread) {
  return CheckStoredImage(file.ReadMcuData(kChunkCount, unread));
}

}  // namespace

Session::Session(SerialDevice& device, std::optional<ConfigIni> config, NoticeSink* sink, ProgressGauge* gauge)
    : device_(device),
      config_(std::move(config)),
      clock_([] { return std::time(nullptr); }),
      port_(device),
      queue_(port_),
      controller_(port_, queue_, gauge_) {
  shown_.session = this;
  shown_.sink = sink;
  endings_.session = this;
  gauge_.target = gauge;
  device_.SetBytesReady([this] { BytesArrived(); });
}

Session::~Session() { device_.SetBytesReady(nullptr); }

void Session::AddObserver(SessionObserver* observer) {
  if (!observer || std::find(observers_.list.begin(), observers_.list.end(), observer) != observers_.list.end()) return;
  observers_.list.push_back(observer);
  port_.SetObserver(Watching());
}

void Session::RemoveObserver(SessionObserver* observer) {
  std::erase(observers_.list, observer);
  port_.SetObserver(Watching());
}

void Session::SetTickTimer(TickTimer* timer) {
  timer_ = timer;
  SyncTimer();
}

void Session::Tick() {
  RunTick(port_, receiver_, queue_, controller_, endings_, Watching());
  SyncTimer();
}

void Session::BytesArrived() {
  ReceiveReplies(port_, receiver_, controller_, endings_, Watching());
  SyncTimer();
}

void Session::SyncTimer() {
  if (!timer_) return;
  if (TicksPending()) {
    timer_->Run();
  } else {
    timer_->Stop();
  }
}

bool Session::Finish(Outcome outcome) {
  // A unit that went silent because its line was lost (a pulled adapter, a server gone): that is why.
  if (outcome.kind == OutcomeKind::TimedOut && !outcome.portFailure.Failed()) {
    const PortFailure lost = device_.LastFailure();
    if (lost.kind == PortFailureKind::Dropped) outcome.portFailure = lost;
  }
  Keep(outcome);
  if (outcome.op == Operation::OptionsRead && outcome.options && options_) options_->ShowOptions(*outcome.options);
  observers_.OnOutcome(outcome);
  // All boxes known before the first is shown: the ticks that box runs may end other things.
  const std::vector<Notice> notices = NoticesFor(outcome, language_);
  for (const Notice& notice : notices) shown_.Show(notice);
  return !notices.empty();
}

void Session::Keep(Outcome& outcome) {
  if (outcome.op != Operation::Read || !outcome.Ok() || !config_) return;
  const std::vector<std::string> values = ImageTexts(outcome.image);
  // The backup first: a Config.ini that cannot be written must not cost the image just read.
  std::string backup;
  const std::time_t now = clock_();
  std::optional<FileFailure> refused = BackupStore(config_->BackupDir()).Write(values, backupLabel_, now, &backup);
  if (refused && !backupFallbackDir_.empty()) {
    // A shared install folder takes no backups: the user's own folder does, made when first needed.
    std::error_code ec;
    std::filesystem::create_directories(platform::PathFromUtf8(backupFallbackDir_).parent_path(), ec);
    if (!BackupStore(backupFallbackDir_).Write(values, backupLabel_, now, &backup)) {
      outcome.backupFallback = backupFallbackDir_;
      refused.reset();
    }
  }
  if (refused) {
    backup.clear();
    outcome.backupFailure = *refused;
  }
  if (!backup.empty()) {
    outcome.path = backup;
    if (memory_) memory_->OnBackupWritten(backup);
  }
  if (auto failed = config_->SaveMcuData(values)) {
    const std::vector<ChunkData> image = std::move(outcome.image);
    outcome = FileFailed(Operation::Read, *failed);
    outcome.image = image;
    outcome.path = backup;
  }
}

std::vector<std::string> Session::BackupDirs() const {
  std::vector<std::string> dirs;
  if (config_) dirs.push_back(config_->BackupDir());
  if (!backupFallbackDir_.empty()) dirs.push_back(backupFallbackDir_);
  return dirs;
}

void Session::StartCodeTransfer(const CodeSet& codes) {
  const bool wasBusy = queue_.Busy;
  const auto refused = controller_.StartCodeTransfer(codes);
  if (refused) {
    Command(refused);
    return;
  }
  // Saved at once, whatever the unit answers later, in one replacement of the file: a crash or a
  // failing write leaves the old code set or the new one, never half of each.
  if (!wasBusy && queue_.Busy && config_) {
    if (auto failed = config_->SaveCodeSet(codes)) shown_.Show(FileFailureNotice(*failed, language_));
  }
  SyncTimer();
}

void Session::StartMemoryDownload() {
  if (!config_ || port_.Closed || queue_.Busy) {
    Command(controller_.StartMemoryDownload(StoredImage{}));
    return;
  }
  FileFailure unread;
  const StoredImage image = ImageIn(*config_, &unread);
  if (unread.Failed()) {
    Finish(FileFailed(Operation::Download, unread));
    return;
  }
  Command(controller_.StartMemoryDownload(image));
}

void Session::StartCompareWith(const std::string& imageFile) {
  FileFailure unread;
  const StoredImage image = ImageIn(ConfigIni(imageFile), &unread);
  if (unread.Failed()) {
    Finish(FileFailed(Operation::Compare, unread));
    return;
  }
  if (image.badIndex >= 0) {
    Finish(ImageRefused(Operation::Compare, image.badIndex));
    return;
  }
  StartCompare(image.chunks);
}

void Session::LoadImage(const std::string& imageFile, const std::string& name) {
  // A read in progress would overwrite the image just loaded.
  if (queue_.Busy || !config_) return;
  FileFailure unread;
  const StoredImage image = ImageIn(ConfigIni(imageFile), &unread);
  if (unread.Failed()) {
    Finish(FileFailed(Operation::LoadImage, unread));
    return;
  }
  if (image.badIndex >= 0) {
    Finish(ImageRefused(Operation::LoadImage, image.badIndex));
    return;
  }
  if (auto failed = config_->SaveMcuData(ImageTexts(image.chunks))) {
    Finish(FileFailed(Operation::LoadImage, *failed));
    return;
  }
  Outcome loaded = Ended(Operation::LoadImage, OutcomeKind::Done);
  loaded.path = name;
  Finish(loaded);
}

void Session::SaveImage(const std::function<std::optional<std::string>()>& choose) {
  if (!config_) return;
  FileFailure unread;
  const StoredImage image = ImageIn(*config_, &unread);
  if (unread.Failed()) {
    Finish(FileFailed(Operation::SaveImage, unread));
    return;
  }
  if (image.badIndex >= 0) {
    Finish(ImageRefused(Operation::SaveImage, image.badIndex));
    return;
  }
  const auto path = choose();
  if (!path || path->empty()) return;
  if (auto failed = SaveImageFile(*path, ImageTexts(image.chunks))) {
    Finish(FileFailed(Operation::SaveImage, *failed));
    return;
  }
  Outcome saved = Ended(Operation::SaveImage, OutcomeKind::Done);
  saved.path = *path;
  Finish(saved);
}

bool Session::PortButton(const std::string& name) {
  port_.OpenClose(name);
  if (port_.Status != PortStatus::Done) {
    Outcome failed = Ended(Operation::PortOpen, OutcomeKind::PortOpenFailed);
    failed.port = name;
    failed.portFailure = device_.LastFailure();
    Finish(failed);
    return false;
  }
  return IsOpen();
}

}  // namespace ccu
