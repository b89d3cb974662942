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

struct Manifest {
  std::vector<ManifestRow> rows;
  std::string error;  // empty when the manifest can be run; else what is wrong, with its line
};

Manifest ParseManifest(std::string_view text);

}  // namespace ccu::cli
