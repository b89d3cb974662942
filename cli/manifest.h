// The manifest of `ccu-cli batch`: CSV with the header room,port,backup,codes,options,download
// (any order), one row a unit. Cells may be quoted ("a, b", "say ""x"""); lines end in LF or CRLF;
// a UTF-8 byte order mark is skipped; blank lines are skipped. Standard C++ only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/option_names.h"

namespace ccu::cli {

struct ManifestRow {
  int line = 0;          // in the file, from 1
  std::string room;      // required
  std::string port;      // required
  std::string backup;    // a folder, or empty
  std::string codes;     // a code-set file, or empty
  std::string options;   // NAME=VALUE pairs, or empty
  std::string download;  // an image file, or empty
  std::vector<OptionChange> changes;  // options, parsed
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

struct Manifest {
  std::vector<ManifestRow> rows;
  // Empty when the manifest can be run. A fault of the header ends the reading; a fault of a row
  // is reported and the next rows are read on, so that one run names every row to mend.
  std::vector<ManifestProblem> problems;
  bool Ok() const { return problems.empty(); }
  // Every problem, one a line.
  std::string Error() const;
};

Manifest ParseManifest(std::string_view text);

}  // namespace ccu::cli
