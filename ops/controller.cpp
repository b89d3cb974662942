#include "controller.h"

#include <algorithm>
#include <array>
#include <utility>

#include "link/frame.h"
#include "ops/commands.h"
#include "ops/link_codes.h"

namespace ccu {

namespace {

// Slot order is the order the unit expects them in.
constexpr std::array<std::pair<const std::string CodeSet::*, std::uint8_t>, 4> kCodeSlots{{
    {&CodeSet::open, CmdSetCodeOpen},
    {&CodeSet::close, CmdSetCodeClose},
    {&CodeSet::video, CmdSetCodeVideo},
    {&CodeSet::rgb, CmdSetCodeRgb},
}};
// The link settings follow the four codes in slots 0 to 3, so their reply is the one that
// completes a transfer.
constexpr std::uint32_t kLinkSlot = 4;

// Reply fields shared by 0xFD and 0xFB.
constexpr std::size_t kIndexByte = 4;
constexpr std::size_t kDataByte = 6;
constexpr std::size_t kChecksumByte = kDataByte + kChunkSize;
constexpr std::size_t kStatusByte = 6;

// The index comes low byte first: 34 12 is 0x1234.
std::uint16_t ReplyIndex(std::span<const std::uint8_t> frame) {
  if (frame.size() < kIndexByte + 2) return 0;  // too short to carry one; the length test rejects it
  return static_cast<std::uint16_t>(frame[kIndexByte] | (frame[kIndexByte + 1] << 8));
}

// The division rounds down, so the full span is reached only at the last chunk index.
int ProgressOf(std::uint16_t index, unsigned span = 100) {
  return static_cast<int>(static_cast<unsigned>(index) * span / static_cast<unsigned>(kLastChunkIndex));
}
// With verify on, the download and its read-back each fill half of the gauge.
constexpr unsigned kHalfGauge = 50;

void Load(SendQueue& queue, const std::vector<std::uint8_t>& frame, std::uint32_t slot) {
  queue.AddFrame(frame.data(), slot, static_cast<std::uint32_t>(frame.size()));
}

// The visitor has no catch-all, so a state added to the variant will not compile until it is given
// an operation here.
Operation OperationOf(const OperationState& state) {
  struct Visitor {
    Operation operator()(const op::Idle&) const { return Operation::CodeTransfer; }  // a reply to no transfer
    Operation operator()(const op::Transfer&) const { return Operation::CodeTransfer; }
    Operation operator()(const op::Read&) const { return Operation::Read; }
    Operation operator()(const op::Download&) const { return Operation::Download; }
    Operation operator()(const op::ReadBack&) const { return Operation::ReadBack; }
    Operation operator()(const op::Compare&) const { return Operation::Compare; }
  };
  return std::visit(Visitor{}, state);
}

op::ChunkReads* ChunkReadsOf(OperationState& state) {
  if (auto* s = std::get_if<op::Read>(&state)) return s;
  if (auto* s = std::get_if<op::ReadBack>(&state)) return s;
  if (auto* s = std::get_if<op::Compare>(&state)) return s;
  return nullptr;
}
const op::ChunkReads* ChunkReadsOf(const OperationState& state) {
  if (const auto* s = std::get_if<op::Read>(&state)) return s;
  if (const auto* s = std::get_if<op::ReadBack>(&state)) return s;
  if (const auto* s = std::get_if<op::Compare>(&state)) return s;
  return nullptr;
}

}  // namespace

// The mode also decides which replies get through: DispatchReply passes a chunk reply on only in
// the matching memory mode, so a wrong mode here would leave the operation without answers.
QueueMode ModeOf(const OperationState& state) {
  if (std::holds_alternative<op::Download>(state)) return QueueMode::MemoryDownload;
  if (std::holds_alternative<op::Read>(state) || std::holds_alternative<op::ReadBack>(state) ||
      std::holds_alternative<op::Compare>(state)) {
    return QueueMode::MemoryRead;
  }
  return QueueMode::CodeTransfer;
}

Controller::Controller(SerialPort& port, SendQueue& queue, ProgressGauge& gauge)
    : port_(port), queue_(queue), gauge_(gauge) {}

void Controller::Begin(OperationState state) {
  state_ = std::move(state);
  // The frames must be loaded by now. The mode is taken from state_ because the argument has been
  // moved from.
  queue_.Start(static_cast<std::int32_t>(ModeOf(state_)));
  // A queue loaded with nothing does not start: nothing runs then.
  if (!queue_.Busy) state_ = op::Idle{};
}

int Controller::StoppedAt(int named) const {
  if (named >= 0 && named < kChunkCount) return named;
  // The requests go out in chunk order, one at a time: the one waited for is the first not done.
  if (const auto* download = std::get_if<op::Download>(&state_)) {
    return std::min(download->acknowledged, kLastChunkIndex);
  }
  if (const auto* reads = ChunkReadsOf(state_)) {
    for (std::size_t i = 0; i < reads->chunks.size(); ++i) {
      if (!reads->chunks[i]) return static_cast<int>(i);
    }
    return kLastChunkIndex;
  }
  return -1;
}

Outcome Controller::End(OutcomeKind kind, ReplyFault fault, int stoppedAt) {
  queue_.Clear();
  Outcome outcome = Ended(OperationOf(state_), kind);
  outcome.fault = fault;
  if (kind != OutcomeKind::Done && kind != OutcomeKind::Differs) outcome.chunk = StoppedAt(stoppedAt);
  // A bad reply points at the line or the unit on it: the box names which.
  if (kind == OutcomeKind::BadReply) outcome.port = port_.Name();
  if (auto* download = std::get_if<op::Download>(&state_)) {
    if (kind != OutcomeKind::Done) outcome.download = DownloadProgress{download->acknowledged, download->requested, false};
  } else if (std::holds_alternative<op::ReadBack>(state_)) {
    // A read-back that did not finish has checked nothing of a unit that took every chunk.
    if (kind != OutcomeKind::Done && kind != OutcomeKind::Differs) {
      outcome.download = DownloadProgress{kChunkCount, kChunkCount, true};
    }
  }
  if (auto* reads = ChunkReadsOf(state_)) {
    const std::vector<ChunkData>* expected = nullptr;
    if (auto* readBack = std::get_if<op::ReadBack>(&state_)) expected = &readBack->image;
    if (auto* compare = std::get_if<op::Compare>(&state_)) expected = &compare->reference;
    if (kind == OutcomeKind::Done) {
      for (const auto& chunk : reads->chunks) outcome.image.push_back(*chunk);
      if (expected) {
        for (int i = 0; i < kChunkCount; ++i) {
          if (i >= static_cast<int>(expected->size()) || outcome.image[static_cast<std::size_t>(i)] != (*expected)[i]) {
            outcome.chunks.push_back(i);
          }
        }
        if (!outcome.chunks.empty()) outcome.kind = OutcomeKind::Differs;
      }
    }
  }
  state_ = op::Idle{};
  return outcome;
}

std::optional<Outcome> CheckCodeSet(const CodeSet& codes) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t slot = 0; slot < kCodeSlots.size(); ++slot) {
    const std::string& text = codes.*kCodeSlots[slot].first;
    // A longer code would not fit its slot and the unit would get a truncated command.
    if (ParseCodeText(text, bytes) != ParseResult::Ok || bytes.size() > kMaxCodeBytes) {
      Outcome refused = Ended(Operation::CodeTransfer, OutcomeKind::BadCodeText);
      refused.codeSlot = static_cast<int>(slot);
      refused.codeText = text;
      return refused;
    }
  }
  return std::nullopt;
}

std::optional<Outcome> Controller::StartCodeTransfer(const CodeSet& codes) {
  if (port_.Closed) return Ended(Operation::CodeTransfer, OutcomeKind::PortNotOpen);
  if (queue_.Busy) return std::nullopt;
  queue_.Clear();

  if (auto refused = CheckCodeSet(codes)) return refused;
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t slot = 0; slot < kCodeSlots.size(); ++slot) {
    const auto& [text, command] = kCodeSlots[slot];
    ParseCodeText(codes.*text, bytes);
    Load(queue_, BuildRequest(command, bytes), slot);
  }
  const std::array<std::uint8_t, 2> link{ParityCode(codes.parity), BaudCode(codes.baudRate)};
  Load(queue_, BuildRequest(CmdSetPrjLink, link), kLinkSlot);
  Begin(op::Transfer{});
  return std::nullopt;
}

std::optional<Outcome> Controller::OnCodeAck(std::span<const std::uint8_t> frame) {
  // The content of the reply is not looked at; its arrival alone releases the next frame.
  if (queue_.SendNext() == SendResult::Sent) return std::nullopt;
  // The last frame answered, or a reply that found the queue idle.
  const bool running = std::holds_alternative<op::Transfer>(state_);
  // Tested before running, so a link reply that finds nothing running is reported as Done too.
  if (frame.size() > 3 && frame[3] == CmdSetPrjLink) return End(OutcomeKind::Done);
  if (!running) {
    queue_.Clear();
    return std::nullopt;
  }
  // The queue has run out, but the reply was not the one to the link settings, which were loaded
  // last.
  return End(OutcomeKind::EndedEarly);
}

bool Controller::ReadOptions() {
  if (queue_.Busy) return false;
  const auto request = BuildReadOptionRequest();
  port_.Write(static_cast<std::uint32_t>(request.size()), request.data());
  // True says only that the request was written; the options themselves arrive through
  // OnOptionRead.
  return true;
}

void Controller::WriteOptions(const OptionsState& state) {
  const auto request = BuildWriteOptionRequest(state);
  port_.Write(static_cast<std::uint32_t>(request.size()), request.data());
}

std::optional<Outcome> Controller::OnOptionRead(std::span<const std::uint8_t> frame) {
  const auto state = OptionsFromReply(frame);
  if (!state) return std::nullopt;
  Outcome outcome = Ended(Operation::OptionsRead, OutcomeKind::Done);
  outcome.options = *state;
  return outcome;
}

std::optional<Outcome> Controller::OnOptionWritten(std::span<const std::uint8_t>) {
  return Ended(Operation::OptionsWrite, OutcomeKind::Done);
}

std::optional<Outcome> Controller::StartMemoryRead() { return StartChunkReads(op::Read{}); }

std::optional<Outcome> Controller::StartCompare(const std::vector<ChunkData>& reference) {
  if (reference.size() != static_cast<std::size_t>(kChunkCount)) return Ended(Operation::Compare, OutcomeKind::NoImage);
  op::Compare compare;
  compare.reference = reference;
  return StartChunkReads(std::move(compare));
}

std::optional<Outcome> Controller::StartChunkReads(OperationState reads) {
  if (port_.Closed) return Ended(OperationOf(reads), OutcomeKind::PortNotOpen);
  if (queue_.Busy) return std::nullopt;
  queue_.Clear();
  for (int i = 0; i < kChunkCount; ++i) {
    Load(queue_, BuildReadChunkRequest(static_cast<std::uint16_t>(i)), static_cast<std::uint32_t>(i));
  }
  if (auto* readBack = std::get_if<op::ReadBack>(&reads)) {
    // It goes on from the middle of the gauge, where its download left it.
    TellPass(MemoryPass::Verify, readBack->image);
  } else if (auto* compare = std::get_if<op::Compare>(&reads)) {
    gauge_.SetProgress(0);
    TellPass(MemoryPass::Compare, compare->reference);
  } else {
    gauge_.SetProgress(0);
    TellPass(MemoryPass::Read, {});
  }
  Begin(std::move(reads));
  return std::nullopt;
}

void Controller::TellPass(MemoryPass pass, std::span<const ChunkData> expected) {
  if (memory_) memory_->OnPassStarted(pass, expected);
}

void Controller::TellChunk(int index, ChunkState state, std::span<const std::uint8_t> data) {
  if (memory_) memory_->OnChunk(index, state, data);
}

std::optional<Outcome> Controller::OnChunkRead(std::span<const std::uint8_t> frame) {
  op::ChunkReads* reads = ChunkReadsOf(state_);
  if (!reads) return std::nullopt;
  const std::uint16_t index = ReplyIndex(frame);
  const SendResult sent = queue_.SendNext();  // the next request leaves before this reply is judged

  if (frame.size() != kChunkReplySize) return End(OutcomeKind::BadReply, ReplyFault::ChunkReplySize);
  const auto* readBack = std::get_if<op::ReadBack>(&state_);
  gauge_.SetProgress(readBack ? static_cast<int>(kHalfGauge) + ProgressOf(index, 100 - kHalfGauge) : ProgressOf(index));
  if (ChunkChecksum(frame.data() + kDataByte, kChunkSize) != frame[kChecksumByte]) {
    return End(OutcomeKind::BadReply, ReplyFault::ChunkChecksum, index);
  }
  // The index the unit sends is trusted; one outside the image has no place in it.
  if (index < reads->chunks.size()) {
    ChunkData data;
    std::copy_n(frame.begin() + kDataByte, kChunkSize, data.begin());
    reads->chunks[index] = data;
    const std::vector<ChunkData>* expected = readBack ? &readBack->image : nullptr;
    if (const auto* compare = std::get_if<op::Compare>(&state_)) expected = &compare->reference;
    ChunkState state = ChunkState::Read;
    if (expected && index < expected->size()) {
      state = data != (*expected)[index] ? ChunkState::Differs : readBack ? ChunkState::Verified : ChunkState::Read;
    }
    TellChunk(index, state, data);
  }
  if (sent != SendResult::NothingLeft) return std::nullopt;

  // The last reply names another chunk: the image is not known to be whole.
  if (index != kLastChunkIndex) return End(OutcomeKind::BadReply, ReplyFault::LastIndex, index);
  // A unit that repeated an index has left a hole; a partial image must never replace a whole one,
  // and a read-back with a chunk never read has not verified it.
  for (std::size_t i = 0; i < reads->chunks.size(); ++i) {
    if (!reads->chunks[i]) return End(OutcomeKind::BadReply, ReplyFault::MissingChunk, static_cast<int>(i));
  }
  return End(OutcomeKind::Done);
}

std::optional<Outcome> Controller::StartMemoryDownload(const StoredImage& image) {
  if (port_.Closed) return Ended(Operation::Download, OutcomeKind::PortNotOpen);
  if (queue_.Busy) return std::nullopt;
  queue_.Clear();
  gauge_.SetProgress(0);
  // Every stored value is checked before the first frame leaves.
  if (image.badIndex >= 0 || image.chunks.size() != static_cast<std::size_t>(kChunkCount)) {
    return ImageRefused(Operation::Download, image.badIndex);
  }
  for (int i = 0; i < kChunkCount; ++i) {
    Load(queue_, BuildWriteChunkRequest(static_cast<std::uint16_t>(i), image.chunks[i]),
         static_cast<std::uint32_t>(i));
  }
  op::Download download;
  download.image = image.chunks;
  download.verify = verifyAfterDownload_;
  TellPass(MemoryPass::Download, download.image);
  Begin(std::move(download));
  if (auto* running = std::get_if<op::Download>(&state_)) running->requested = 1;
  return std::nullopt;
}

std::optional<Outcome> Controller::OnChunkWritten(std::span<const std::uint8_t> frame) {
  auto* download = std::get_if<op::Download>(&state_);
  if (!download) return std::nullopt;
  const std::uint16_t index = ReplyIndex(frame);
  const SendResult sent = queue_.SendNext();  // the next chunk leaves before this reply is judged
  if (sent == SendResult::Sent) ++download->requested;

  if (frame.size() != kWriteReplySize) return End(OutcomeKind::BadReply, ReplyFault::WriteReplySize);
  gauge_.SetProgress(download->verify ? ProgressOf(index, kHalfGauge) : ProgressOf(index));
  if (frame[kStatusByte] != 0) return End(OutcomeKind::BadReply, ReplyFault::WriteStatus, index);
  if (index < kChunkCount) TellChunk(index, ChunkState::Written);
  if (sent != SendResult::NothingLeft) {
    ++download->acknowledged;
    return std::nullopt;
  }
  // The last reply names another chunk: the last chunk is not known to be written.
  if (index != kLastChunkIndex) return End(OutcomeKind::BadReply, ReplyFault::LastIndex, index);
  ++download->acknowledged;
  if (!download->verify) return End(OutcomeKind::Done);
  // The unit's status 0 says it took the chunk, not that it stored it right.
  op::ReadBack readBack;
  readBack.image = std::move(download->image);
  queue_.Clear();
  state_ = op::Idle{};
  return StartChunkReads(std::move(readBack));
}

Outcome Controller::OnTimeout() {
  // End names the operation from state_ and clears the queue, so no further frame follows the
  // unanswered one.
  Outcome timedOut = End(OutcomeKind::TimedOut);
  timedOut.port = port_.Name();
  return timedOut;
}

std::optional<Outcome> Controller::Abort() {
  if (!Running()) return std::nullopt;
  return End(OutcomeKind::Interrupted);
}

std::optional<Outcome> Controller::EraseAll() {
  if (port_.Closed) return Ended(Operation::Erase, OutcomeKind::PortNotOpen);
  if (queue_.Busy) return std::nullopt;
  const auto request = BuildRequest(CmdEraseAll);
  port_.Write(static_cast<std::uint32_t>(request.size()), request.data());
  return std::nullopt;
}

std::optional<Outcome> Controller::OnErased(std::span<const std::uint8_t>) {
  return Ended(Operation::Erase, OutcomeKind::Done);
}

}  // namespace ccu
