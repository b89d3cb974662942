#include "cli/batch_view.h"

#include <algorithm>

#include "cli/batch_texts.h"
#include "cli/cli_texts.h"
#include "cli/terminal_text.h"

namespace ccu::cli {

namespace {

std::string Joined(const std::vector<std::string>& names) {
  const char* comma = RunLanguage() == NoticeLanguage::English ? ", " : "、";
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : comma) + name;
  return list;
}

// A terminal that does not say its size is taken as the smallest common one.
constexpr TerminalSize kFallback{24, 80};

}  // namespace

std::string SummaryLine(const std::vector<RoomSummary>& rooms) {
  std::vector<std::string> failed, interrupted, notRun;
  std::size_t done = 0;
  for (const RoomSummary& r : rooms) {
    switch (r.end) {
      case RoomEnd::Done: ++done; break;
      case RoomEnd::Failed: failed.push_back(Printable(r.room)); break;
      case RoomEnd::Interrupted: interrupted.push_back(Printable(r.room)); break;
      case RoomEnd::NotRun: notRun.push_back(Printable(r.room)); break;
    }
  }
  if (done == rooms.size()) return Text(BatchText::SummaryAll, {.n = static_cast<int>(done)});
  std::string line = Text(BatchText::SummarySome, {.n = static_cast<int>(done), .m = static_cast<int>(rooms.size()),
                                                   .name = failed.empty() ? "-" : Joined(failed)});
  if (!interrupted.empty()) line += Text(BatchText::SummaryInterrupted, {.name = Joined(interrupted)});
  if (!notRun.empty()) line += Text(BatchText::SummaryNotRun, {.name = Joined(notRun)});
  return line;
}

std::string CheckSummaryLine(std::size_t total, const std::vector<std::string>& differ,
                             const std::vector<std::string>& failed) {
  const std::size_t matching = total - differ.size() - failed.size();
  if (matching == total) return Text(BatchText::CheckSummaryAll, {.n = static_cast<int>(total)});
  std::vector<std::string> shown;
  for (const std::string& room : differ) shown.push_back(Printable(room));
  std::string line = Text(BatchText::CheckSummarySome, {.n = static_cast<int>(matching), .m = static_cast<int>(total),
                                                        .name = shown.empty() ? "-" : Joined(shown)});
  if (!failed.empty()) {
    shown.clear();
    for (const std::string& room : failed) shown.push_back(Printable(room));
    line += Text(BatchText::SummaryFailed, {.name = Joined(shown)});
  }
  return line;
}

std::string Fit(std::string_view text, std::size_t columns) {
  if (Columns(text) <= columns) return std::string(text);
  static constexpr std::string_view kMark = "\xE2\x80\xA6";
  const std::size_t mark = Columns(kMark);
  if (columns < mark) return {};
  std::string cut;
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + len > text.size()) len = text.size() - i;
    const std::string_view piece = text.substr(i, len);
    const std::size_t width = Columns(piece);
    if (used + width + mark > columns) break;
    cut += piece;
    used += width;
    i += len;
  }
  return cut + std::string(kMark);
}

std::vector<std::string> Wrap(std::string_view text, std::size_t width, std::string_view indent) {
  std::vector<std::string> lines;
  const std::size_t room = width > Columns(indent) + 8 ? width - Columns(indent) : 8;
  while (!text.empty()) {
    if (Columns(text) <= room) {
      lines.push_back(std::string(indent) + std::string(text));
      break;
    }
    // The longest head of text that fits, ended at a character's boundary.
    std::size_t end = 0;
    std::size_t used = 0;
    std::size_t lastBlank = std::string_view::npos;
    while (end < text.size()) {
      const auto c = static_cast<unsigned char>(text[end]);
      std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      len = std::min(len, text.size() - end);
      const std::size_t w = Columns(text.substr(end, len));
      if (used + w > room) break;
      if (text[end] == ' ') lastBlank = end;
      used += w;
      end += len;
    }
    if (end == 0) end = 1;
    const bool atBlank = lastBlank != std::string_view::npos && lastBlank > 0;
    const std::size_t cut = atBlank ? lastBlank : end;
    lines.push_back(std::string(indent) + std::string(text.substr(0, cut)));
    text.remove_prefix(atBlank ? cut + 1 : cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

std::vector<std::string> ProgressFrame(const std::vector<std::string>& unitLines, std::size_t ended,
                                       std::size_t total, std::optional<TerminalSize> size) {
  const TerminalSize s = size.value_or(kFallback);
  // The last column is left free: a line that reaches it makes some terminals wrap at once.
  const std::size_t width = s.columns > 1 ? static_cast<std::size_t>(s.columns - 1) : 1;
  std::vector<std::string> lines;
  const std::string count = std::to_string(ended) + "/" + std::to_string(total);
  // A line is kept free below the frame for the cursor.
  if (static_cast<int>(unitLines.size()) + 1 < s.rows) {
    for (const std::string& line : unitLines) lines.push_back(Fit(line, width));
    lines.push_back(Fit(count, width));
    return lines;
  }
  std::string running;
  for (const std::string& line : unitLines) running += (running.empty() ? "" : ", ") + line;
  lines.push_back(Fit(Text(BatchText::ProgressLine, {.n = static_cast<int>(ended), .m = static_cast<int>(total),
                                                     .reason = running}),
                      width));
  return lines;
}

}  // namespace ccu::cli
