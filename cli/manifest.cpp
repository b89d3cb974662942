#include "cli/manifest.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "cli/batch_texts.h"
#include "cli/cli_texts.h"

namespace ccu::cli {

namespace {

constexpr std::array<std::string_view, 6> kColumns{"room", "port", "backup", "codes", "options", "download"};

std::string Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// One record from pos on (a quoted cell may hold line breaks); pos moves past it. Nothing when a
// quote is left open.
std::optional<std::vector<std::string>> ReadRecord(std::string_view text, std::size_t& pos, int& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  bool wasQuoted = false;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (quoted) {
      if (c == '"') {
        if (pos < text.size() && text[pos] == '"') {
          cells.back() += '"';
          ++pos;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        cells.back() += c;
      }
      continue;
    }
    if (c == '"' && Trim(cells.back()).empty() && !wasQuoted) {
      cells.back().clear();
      quoted = wasQuoted = true;
    } else if (c == ',') {
      cells.emplace_back();
      wasQuoted = false;
    } else if (c == '\n') {
      ++line;
      break;
    } else if (c != '\r') {
      cells.back() += c;
    }
  }
  if (quoted) return std::nullopt;
  for (std::string& cell : cells) cell = Trim(cell);
  return cells;
}

bool Blank(const std::vector<std::string>& cells) {
  for (const std::string& c : cells) {
    if (!c.empty()) return false;
  }
  return true;
}


}  // namespace

std::string Manifest::Error() const {
  std::string text;
  for (const ManifestProblem& p : problems) text += (text.empty() ? "" : "\n") + p.text;
  return text;
}

Manifest ParseManifest(std::string_view text) {
  Manifest manifest;
  const auto refuse = [&](int line, std::string message, std::string kind = "bad_row") {
    manifest.problems.push_back({.line = line, .text = std::move(message), .reasonKind = std::move(kind)});
  };
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // One row a line at most: reserved once, the vector's doublings would hold the peak of a long
  // manifest at twice its rows.
  manifest.rows.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t pos = 0;
  int line = 1;

  std::optional<std::vector<std::string>> header;
  int headerLine = 1;
  while (pos < text.size()) {
    headerLine = line;
    header = ReadRecord(text, pos, line);
    if (!header || !Blank(*header)) break;
  }
  if (!header || Blank(*header)) {
    refuse(0, Text(TextId::ManifestNoHeader), "bad_header");
    return manifest;
  }
  std::array<int, kColumns.size()> columnOf{};
  columnOf.fill(-1);
  for (std::size_t i = 0; i < header->size(); ++i) {
    const std::string& name = (*header)[i];
    std::size_t k = 0;
    while (k < kColumns.size() && kColumns[k] != name) ++k;
    if (k == kColumns.size()) {
      refuse(headerLine, Text(TextId::ManifestUnknownColumn, {.n = headerLine, .name = name}), "bad_header");
      return manifest;
    }
    if (columnOf[k] >= 0) {
      refuse(headerLine, Text(TextId::ManifestColumnTwice, {.n = headerLine, .name = name}), "bad_header");
      return manifest;
    }
    columnOf[k] = static_cast<int>(i);
  }
  if (columnOf[0] < 0 || columnOf[1] < 0) {
    refuse(headerLine, Text(TextId::ManifestNeedsRoomAndPort, {.n = headerLine}), "bad_header");
    return manifest;
  }

  std::set<std::string> rooms, ports;
  while (pos < text.size()) {
    const int rowLine = line;
    const auto cells = ReadRecord(text, pos, line);
    if (!cells) {
      // The rest of the file is inside the quote: nothing more can be read.
      refuse(rowLine, Text(TextId::ManifestOpenQuote, {.n = rowLine}));
      return manifest;
    }
    if (Blank(*cells)) continue;
    if (cells->size() > header->size()) {
      refuse(rowLine, Text(TextId::ManifestMoreCells, {.n = rowLine}));
      continue;
    }
    const auto cell = [&](std::size_t k) -> std::string {
      const int i = columnOf[k];
      return i >= 0 && static_cast<std::size_t>(i) < cells->size() ? (*cells)[static_cast<std::size_t>(i)] : "";
    };
    ManifestRow row;
    row.line = rowLine;
    row.room = cell(0);
    row.port = cell(1);
    row.backup = cell(2);
    row.codes = cell(3);
    row.options = cell(4);
    row.download = cell(5);
    if (row.room.empty() || row.port.empty()) {
      refuse(rowLine, Text(TextId::ManifestEmptyRoomOrPort, {.n = rowLine}));
    }
    if (!row.room.empty() && !rooms.insert(row.room).second) {
      refuse(rowLine, Text(TextId::ManifestRoomTwice, {.n = rowLine, .name = row.room}));
    }
    // Two units cannot be spoken to on one port at once.
    if (!row.port.empty() && !ports.insert(row.port).second) {
      refuse(rowLine, Text(TextId::ManifestPortTwice, {.n = rowLine, .name = row.port}));
    }
    std::size_t start = 0;
    while (start < row.options.size()) {
      const std::size_t end = row.options.find_first_of(" \t", start);
      const std::string pair = row.options.substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end == std::string::npos ? row.options.size() : end + 1;
      if (pair.empty()) continue;
      const OptionPairCheck check = CheckOptionPair(pair);
      if (check.change) {
        row.changes.push_back(*check.change);
        continue;
      }
      const std::string name = pair.substr(0, pair.find('='));
      if (check.option) {
        const bool delay = check.option->flag == kDelay;
        refuse(rowLine,
               Text(BatchText::ManifestOptionValue,
                    {.n = rowLine, .name = name, .reason = Text(delay ? TextId::UsageMinutes : TextId::UsageZeroOrOne)}),
               "bad_option_value");
      } else if (!check.nearest.empty()) {
        refuse(rowLine, Text(BatchText::ManifestUnknownOptionGuess, {.n = rowLine, .name = name, .reason = check.nearest}),
               "unknown_option");
      } else {
        refuse(rowLine, Text(BatchText::ManifestUnknownOption, {.n = rowLine, .name = name}), "unknown_option");
      }
    }
    // Kept even when faulty, so that the files it names are checked too.
    manifest.rows.push_back(std::move(row));
  }
  if (manifest.rows.empty() && manifest.problems.empty()) refuse(0, Text(TextId::ManifestNoUnit), "no_unit");
  return manifest;
}

}  // namespace ccu::cli
