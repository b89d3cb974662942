// The manifest of `ccu-cli batch`: CSV with the header room,port,backup,codes,options,download
// (any order), one row a unit. Cells may be quoted ("a, b", "say ""x"""); lines end in LF or CRLF;
// a UTF-8 byte order mark is skipped; blank lines are skipped. Standard C++ only.
//
// A manifest of many thousand rows is held as the text of its cells once: a row is where its cells
// are in it, so that a batch's memory goes with the units running, not with the rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_names.h"

namespace ccu::cli {

// Where a cell's text is in its manifest (Manifest::Text reads it); empty for an empty cell.
struct ManifestCell {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
  bool empty() const { return size == 0; }
};

struct ManifestRow {
  int line = 0;            // in the file, from 1
  ManifestCell room;       // required
  ManifestCell port;       // required
  ManifestCell backup;     // a folder, or empty
  ManifestCell codes;      // a code-set file, or empty
  ManifestCell options;    // NAME=VALUE pairs, or empty
  ManifestCell download;   // an image file, or empty
};

struct ManifestProblem {
  int line = 0;      // 0 for the manifest as a whole
  std::string text{};  // with its line
  // A file the row names that cannot be used: which, and why in the terms of --json.
  std::string file{};
  std::string reasonKind{};  // "file_not_found", "is_folder", "no_image", "bad_code_text", ...
  std::string reason{};
  int chunk = -1;  // an image's first chunk that is none
};

class Manifest {
 public:
  std::vector<ManifestRow> rows;
  // Empty when the manifest can be run. A fault of the header ends the reading; a fault of a row
  // is reported and the next rows are read on, so that one run names every row to mend.
  std::vector<ManifestProblem> problems;

  bool Ok() const { return problems.empty(); }
  // Every problem, one a line.
  std::string Error() const;

  // A cell's text, valid until the next Keep.
  std::string_view Text(ManifestCell cell) const;
  // The row's options, parsed; a pair that is none is left out (the parse refuses the manifest).
  std::vector<OptionChange> Changes(const ManifestRow& row) const;
  // text as a cell of this manifest: a cell's value that its text does not hold as it is (a
  // quoted "" or a resolved path).
  ManifestCell Keep(std::string_view text);

 private:
  friend Manifest ParseManifest(std::string text);
  // The rows' cells into a text of their own, the file's text let go.
  void Compact();

  std::string text_;  // the file as read; once read, the rows' cells one after another
  std::string kept_;  // cells not in text_, one after another; their offsets follow text_'s
};

Manifest ParseManifest(std::string text);

// The NAME=VALUE pairs of an options cell, split at blanks and tabs, in order.
template <typename F>
void ForEachOptionPair(std::string_view options, F&& f) {
  std::size_t start = 0;
  while (start < options.size()) {
    const std::size_t end = options.find_first_of(" \t", start);
    const std::string_view pair = options.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? options.size() : end + 1;
    if (!pair.empty()) f(pair);
  }
}

}  // namespace ccu::cli
