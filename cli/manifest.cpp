#include "cli/manifest.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "cli/batch_texts.h"
#include "cli/cli_texts.h"

namespace ccu::cli {

namespace {

// The order matters: ParseManifest fetches cells by their index here, 0 for room up to 5 for
// download.
constexpr std::array<std::string_view, 6> kColumns{"room", "port", "backup", "codes", "options", "download"};

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads a manifest's records into cells of it: where a cell's value is written in the text as it
// is (most are), the cell is that place; else the value is kept beside the text.
class RecordReader {
 public:
  RecordReader(Manifest& manifest, std::string_view text) : manifest_(manifest), text_(text) {}

  // One record from pos on (a quoted cell may hold line breaks) into cells; pos moves past it.
  // False when a quote is left open.
  bool Read(std::size_t& pos, int& line, std::vector<ManifestCell>& cells) {
    cells.clear();
    value_.clear();
    std::size_t from = pos;  // the cell's place in the text, its quotes and blanks included
    bool quoted = false;
    bool wasQuoted = false;
    bool endOfLine = false;
    while (pos < text_.size()) {
      const char c = text_[pos++];
      if (quoted) {
        if (c == '"') {
          if (pos < text_.size() && text_[pos] == '"') {
            value_ += '"';
            ++pos;
          } else {
            quoted = false;
          }
        } else {
          if (c == '\n') ++line;
          value_ += c;
        }
        continue;
      }
      if (c == '"' && Trim(value_).empty() && !wasQuoted) {
        value_.clear();
        quoted = wasQuoted = true;
      } else if (c == ',') {
        cells.push_back(Place(from, pos - 1));
        from = pos;
        wasQuoted = false;
      } else if (c == '\n') {
        ++line;
        endOfLine = true;
        break;
      } else if (c != '\r') {
        value_ += c;
      }
    }
    if (quoted) return false;
    cells.push_back(Place(from, endOfLine ? pos - 1 : pos));
    return true;
  }

 private:
  // The cell read so far, written between from and to: found there, or kept.
  ManifestCell Place(std::size_t from, std::size_t to) {
    const std::string_view value = Trim(value_);
    ManifestCell cell;
    if (!value.empty()) {
      const std::size_t at = text_.substr(from, to - from).find(value);
      cell = at == std::string_view::npos
                 ? manifest_.Keep(value)
                 : ManifestCell{static_cast<std::uint32_t>(from + at), static_cast<std::uint32_t>(value.size())};
    }
    value_.clear();
    return cell;
  }

  Manifest& manifest_;
  std::string_view text_;
  std::string value_;
};

bool Blank(const std::vector<ManifestCell>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](ManifestCell c) { return c.empty(); });
}

// Marks in twice, with mark, each row whose cell of column an earlier row has: a sort of the row
// numbers by that cell, a few bytes a row.
void MarkTwice(const Manifest& manifest, ManifestCell ManifestRow::*column, std::uint8_t mark,
               std::vector<std::uint8_t>& twice) {
  std::vector<std::uint32_t> order;
  for (std::size_t i = 0; i < manifest.rows.size(); ++i) {
    if (!(manifest.rows[i].*column).empty()) order.push_back(static_cast<std::uint32_t>(i));
  }
  const auto text = [&](std::uint32_t i) { return manifest.Text(manifest.rows[i].*column); };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = text(a).compare(text(b));
    return c < 0 || (c == 0 && a < b);
  });
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (text(order[k]) == text(order[k - 1])) twice[order[k]] |= mark;
  }
}

}  // namespace

std::string Manifest::Error() const {
  std::string text;
  for (const ManifestProblem& p : problems) text += (text.empty() ? "" : "\n") + p.text;
  return text;
}

std::string_view Manifest::Text(ManifestCell cell) const {
  if (cell.at < text_.size()) return std::string_view(text_).substr(cell.at, cell.size);
  return std::string_view(kept_).substr(cell.at - text_.size(), cell.size);
}

ManifestCell Manifest::Keep(std::string_view text) {
  const std::size_t at = text_.size() + kept_.size();
  // Beyond what a cell's offset holds: only a manifest far past the read bound's 16 MB gets here.
  if (at + text.size() > UINT32_MAX) throw std::length_error("manifest cells beyond 4 GB");
  kept_ += text;
  return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(text.size())};
}

void Manifest::Compact() {
  static constexpr std::array<ManifestCell ManifestRow::*, 6> kCells{
      &ManifestRow::room, &ManifestRow::port, &ManifestRow::backup, &ManifestRow::codes, &ManifestRow::options,
      &ManifestRow::download};
  // A value the row before has (the one backup folder or code-set of a building's rows) is kept
  // once; rooms and ports are each their own.
  const auto shared = [&](const ManifestRow* before, const ManifestRow& row, ManifestCell ManifestRow::*cell) {
    return before && !(row.*cell).empty() && Text(before->*cell) == Text(row.*cell);
  };
  std::size_t size = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const auto cell : kCells) {
      if (!shared(i > 0 ? &rows[i - 1] : nullptr, rows[i], cell)) size += (rows[i].*cell).size;
    }
  }
  std::string cells;
  cells.reserve(size);
  ManifestRow before;  // the row before as it was read
  ManifestRow beforeNow;  // and in cells
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ManifestRow& row = rows[i];
    const ManifestRow read = row;
    for (const auto cell : kCells) {
      if (shared(i > 0 ? &before : nullptr, read, cell)) {
        row.*cell = beforeNow.*cell;
      } else if (!(read.*cell).empty()) {
        row.*cell = {static_cast<std::uint32_t>(cells.size()), (read.*cell).size};
        cells += Text(read.*cell);
      }
    }
    before = read;
    beforeNow = row;
  }
  text_ = std::move(cells);
  kept_ = std::string();
}

std::vector<OptionChange> Manifest::Changes(const ManifestRow& row) const {
  std::vector<OptionChange> changes;
  ForEachOptionPair(Text(row.options), [&](std::string_view pair) {
    if (const auto change = ParseOptionChange(pair)) changes.push_back(*change);
  });
  return changes;
}

Manifest ParseManifest(std::string whole) {
  Manifest manifest;
  manifest.text_ = std::move(whole);
  const std::string_view text = manifest.text_;
  const auto refuse = [&](int line, std::string message, std::string kind = "bad_row") {
    manifest.problems.push_back({.line = line, .text = std::move(message), .reasonKind = std::move(kind)});
  };
  std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // One row a line at most: reserved once, the vector's doublings would hold the peak of a long
  // manifest at twice its rows.
  manifest.rows.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  int line = 1;
  RecordReader reader(manifest, text);

  std::vector<ManifestCell> header;
  bool read = false;
  int headerLine = 1;
  while (pos < text.size()) {
    headerLine = line;
    read = reader.Read(pos, line, header);
    if (!read || !Blank(header)) break;
  }
  if (!read || Blank(header)) {
    refuse(0, Text(TextId::ManifestNoHeader), "bad_header");
    return manifest;
  }
  std::array<int, kColumns.size()> columnOf{};
  columnOf.fill(-1);
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name(manifest.Text(header[i]));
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

  // The rows first, then what is wrong with each: a room or port given twice is found by a sort
  // of the rows, not a set of their values.
  std::vector<ManifestCell> cells;
  std::optional<int> openQuote;
  while (pos < text.size()) {
    const int rowLine = line;
    if (!reader.Read(pos, line, cells)) {
      // The rest of the file is inside the quote: nothing more can be read.
      openQuote = rowLine;
      break;
    }
    if (Blank(cells)) continue;
    if (cells.size() > header.size()) {
      refuse(rowLine, Text(TextId::ManifestMoreCells, {.n = rowLine}));
      continue;
    }
    const auto cell = [&](std::size_t k) {
      const int i = columnOf[k];
      return i >= 0 && static_cast<std::size_t>(i) < cells.size() ? cells[static_cast<std::size_t>(i)] : ManifestCell{};
    };
    // Kept even when faulty, so that the files it names are checked too.
    manifest.rows.push_back({.line = rowLine,
                             .room = cell(0),
                             .port = cell(1),
                             .backup = cell(2),
                             .codes = cell(3),
                             .options = cell(4),
                             .download = cell(5)});
  }
  constexpr std::uint8_t kRoomTwice = 1, kPortTwice = 2;
  std::vector<std::uint8_t> twice(manifest.rows.size());
  MarkTwice(manifest, &ManifestRow::room, kRoomTwice, twice);
  // Two units cannot be spoken to on one port at once.
  MarkTwice(manifest, &ManifestRow::port, kPortTwice, twice);
  for (std::size_t i = 0; i < manifest.rows.size(); ++i) {
    const ManifestRow& row = manifest.rows[i];
    const int rowLine = row.line;
    if (row.room.empty() || row.port.empty()) {
      refuse(rowLine, Text(TextId::ManifestEmptyRoomOrPort, {.n = rowLine}));
    }
    if (twice[i] & kRoomTwice) {
      refuse(rowLine, Text(TextId::ManifestRoomTwice, {.n = rowLine, .name = std::string(manifest.Text(row.room))}));
    }
    if (twice[i] & kPortTwice) {
      refuse(rowLine, Text(TextId::ManifestPortTwice, {.n = rowLine, .name = std::string(manifest.Text(row.port))}));
    }
    // Only checked here: the changes are parsed again as the row's unit is planned.
    ForEachOptionPair(manifest.Text(row.options), [&](std::string_view pair) {
      const OptionPairCheck check = CheckOptionPair(pair);
      if (check.change) return;
      const std::string name(pair.substr(0, pair.find('=')));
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
    });
  }
  // Rows with more cells than columns were told as they were read.
  std::stable_sort(manifest.problems.begin(), manifest.problems.end(),
                   [](const ManifestProblem& a, const ManifestProblem& b) { return a.line < b.line; });
  if (openQuote) {
    refuse(*openQuote, Text(TextId::ManifestOpenQuote, {.n = *openQuote}));
    manifest.Compact();
    return manifest;
  }
  if (manifest.rows.empty() && manifest.problems.empty()) refuse(0, Text(TextId::ManifestNoUnit), "no_unit");
  manifest.Compact();
  return manifest;
}

}  // namespace ccu::cli
