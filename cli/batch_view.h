// What a batch shows beyond its table: the summary line an integrator acts on, table cells and
// progress lines cut to fit, and the progress as a terminal of a given size can hold it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal_size.h"

namespace ccu::cli {

enum class RoomEnd { Done, Failed, Interrupted, NotRun };

struct RoomSummary {
  std::string room;
  RoomEnd end = RoomEnd::NotRun;
};

// "14 of 16 succeeded; failed: A104, B208" (then the rooms interrupted and not run), or "all 16
// succeeded".
std::string SummaryLine(const std::vector<RoomSummary>& rooms);
// "14 of 16 match; differ: A104; failed: B208", or "all 16 match the manifest".
std::string CheckSummaryLine(std::size_t total, const std::vector<std::string>& differ,
                             const std::vector<std::string>& failed);

// text cut to at most columns terminal columns, its end marked with "…" when cut.
std::string Fit(std::string_view text, std::size_t columns);

// text in lines of at most width columns, each begun with indent: broken at a blank where the
// line has one, else between characters (Chinese has no blanks).
std::vector<std::string> Wrap(std::string_view text, std::size_t width, std::string_view indent);

// The lines to draw for the units running (one line each, as UnitRun's state says) and the count
// of ended ones: a line a unit and one for the count while they fit the terminal, else the one
// count line naming as many running units as it can hold. No line is wider than the terminal.
std::vector<std::string> ProgressFrame(const std::vector<std::string>& unitLines, std::size_t ended,
                                       std::size_t total, std::optional<TerminalSize> size);

}  // namespace ccu::cli
