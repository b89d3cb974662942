// ParseManifest over any bytes: a batch manifest as someone may have saved it.
//
// Asserted: a manifest that can be run has at least one row, every room and port set and none of
// them twice, rows in the order of their lines, and one option change per NAME=VALUE of its cell; a
// refused one names a line for each problem, in order. A runnable manifest written out again with
// every cell quoted reads back to the same rows. The nearest name offered for any option name is one
// of the table's.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/manifest.h"
#include "cli/option_names.h"
#include "fuzz_check.h"

namespace ccu::fuzz {
namespace {

std::vector<std::string> Pairs(const std::string& cell) {
  std::vector<std::string> pairs;
  std::string current;
  for (const char c : cell + " ") {
    if (c == ' ' || c == '\t') {
      if (!current.empty()) pairs.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return pairs;
}

std::string Quoted(const std::string& cell) {
  std::string q = "\"";
  for (const char c : cell) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

bool KnownName(const std::string& name) {
  return std::any_of(cli::kOptionNames.begin(), cli::kOptionNames.end(),
                     [&](const cli::OptionName& o) { return name == o.name || name == o.caption; });
}

}  // namespace
}  // namespace ccu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ccu::fuzz;
  using ccu::cli::Manifest;
  using ccu::cli::ManifestRow;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Manifest m = ccu::cli::ParseManifest(std::string(text));

  int last = 0;
  for (const auto& p : m.problems) {
    CHECK(!p.text.empty());
    CHECK(p.line >= last);
    last = p.line;
  }
  if (m.Ok()) {
    CHECK(!m.rows.empty());
    std::set<std::string> rooms, ports;
    int line = 1;
    for (const auto& row : m.rows) {
      CHECK(!m.Text(row.room).empty() && !m.Text(row.port).empty());
      CHECK(rooms.insert(std::string(m.Text(row.room))).second);
      CHECK(ports.insert(std::string(m.Text(row.port))).second);
      CHECK(row.line > line);
      line = row.line;
      const auto pairs = Pairs(std::string(m.Text(row.options)));
      const auto changes = m.Changes(row);
      CHECK(pairs.size() == changes.size());
      for (std::size_t i = 0; i < pairs.size(); ++i) CHECK(ccu::cli::ParseOptionChange(pairs[i]) == changes[i]);
    }

    std::string again = "download,options,codes,backup,port,room\r\n";
    const auto quoted = [&](ccu::cli::ManifestCell cell) { return Quoted(std::string(m.Text(cell))); };
    for (const auto& row : m.rows) {
      again += quoted(row.download) + "," + quoted(row.options) + "," + quoted(row.codes) + "," + quoted(row.backup) +
               "," + quoted(row.port) + "," + quoted(row.room) + "\r\n";
    }
    const Manifest back = ccu::cli::ParseManifest(again);
    CHECK(back.Ok());
    CHECK(back.rows.size() == m.rows.size());
    for (std::size_t i = 0; i < m.rows.size(); ++i) {
      const auto& a = m.rows[i];
      const auto& b = back.rows[i];
      const auto same = [&](ccu::cli::ManifestCell ManifestRow::*cell) { return m.Text(a.*cell) == back.Text(b.*cell); };
      CHECK(same(&ManifestRow::room) && same(&ManifestRow::port) && same(&ManifestRow::backup) &&
            same(&ManifestRow::codes) && same(&ManifestRow::options) && same(&ManifestRow::download) &&
            m.Changes(a) == back.Changes(b));
    }
  }

  const std::string name(text.substr(0, std::min<std::size_t>(text.size(), 64)));
  const std::string nearest = ccu::cli::NearestOptionName(name);
  CHECK(nearest.empty() || KnownName(nearest));
  const auto check = ccu::cli::CheckOptionPair(text.substr(0, 80));
  CHECK(check.change == ccu::cli::ParseOptionChange(text.substr(0, 80)));
  CHECK(!(check.change && !check.nearest.empty()));
  return 0;
}
