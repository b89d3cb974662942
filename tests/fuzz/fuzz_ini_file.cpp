// The INI accessor on random files (up to 64 KB): binary junk, every kind of line end, BOMs, GBK
// UTF-8 and UTF-16, duplicate sections and keys. The input layout is in ini_input.h.
//
// Asserted: reading never fails and always gives valid UTF-8; a write either throws IniWriteError
// and leaves the file byte for byte as it was, or succeeds, after which the key reads back as the
// value written, every other key reads as before, and the file differs from the old one only in the
// lines of that key, its section header and line ends added where a line had none; no temporary
// file is left beside it. A plain ASCII write into an ASCII or BOM file must succeed.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
#include "config/text_codec.h"
#include "ini_input.h"
#include "fuzz_check.h"

namespace ccu::fuzz {
namespace {

const std::string kDefault = "\x01<default>";

std::string dir;
std::string path;

void RemoveDir() {
  if (dir.empty()) return;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

std::vector<std::string> DirEntries() {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

void WriteFile(const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  CHECK(fd >= 0);
  CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  close(fd);
}

std::string ReadFile() {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY);
  CHECK(fd >= 0);
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return bytes;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Lines with their line ends (CR LF, LF or a lone CR), as bytes.
struct Line {
  std::string_view text, eol;
  bool operator==(const Line& o) const { return text == o.text && eol == o.eol; }
};
std::vector<Line> SplitLines(std::string_view bytes) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::size_t next = end;
    if (next < bytes.size()) next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
    lines.push_back({bytes.substr(pos, end - pos), bytes.substr(end, next - end)});
    pos = next;
  }
  return lines;
}

// The file's own section and key names, for writes that hit them.
void Names(std::string_view bytes, std::vector<std::string_view>& sections, std::vector<std::string_view>& keys) {
  for (const Line& l : SplitLines(bytes)) {
    const std::string_view t = Trim(l.text);
    if (t.starts_with('[')) {
      const std::size_t close = t.find(']');
      if (close != std::string_view::npos) sections.push_back(t.substr(1, close - 1));
    } else if (const std::size_t eq = t.find('='); eq != std::string_view::npos && eq > 0) {
      keys.push_back(t.substr(0, eq));
    }
  }
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool PlainText(std::string_view s, std::string_view banned) {
  for (char c : s) {
    if (c < 0x20 || c > 0x7E || banned.find(c) != std::string_view::npos) return false;
  }
  return true;
}

// A write the accessor has no reason to refuse.
bool MustSucceed(const IniInput& in) {
  const std::string_view key = Trim(in.key);
  if (!PlainText(in.section, "]") || !PlainText(in.key, "=") || !PlainText(in.value, "")) return false;
  if (key.empty() || key.front() == ';' || key.front() == '[') return false;
  if (std::string_view(in.file).starts_with(kUtf8Bom)) return true;
  if (std::string_view(in.file).starts_with(kUtf16LeBom) || std::string_view(in.file).starts_with(kUtf16BeBom))
    return true;
  for (char c : in.file) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Every line that was not written is as it was: after the common leading and trailing lines, at
// most one old line is left, and what replaced it is the key's line, its section's header, or the
// old last line given the line end it lacked.
void CheckOnlyKeyLinesChanged(std::string_view before, std::string_view after, std::string_view section,
                              std::string_view key, std::string_view value) {
  if (before.starts_with(kUtf8Bom)) {
    CHECK(after.starts_with(kUtf8Bom));
    before.remove_prefix(kUtf8Bom.size());
    after.remove_prefix(kUtf8Bom.size());
  }
  const std::vector<Line> a = SplitLines(before);
  const std::vector<Line> b = SplitLines(after);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::size_t oldLeft = a.size() - head - tail;
  const std::size_t newLeft = b.size() - head - tail;
  CHECK(oldLeft <= 1);

  std::size_t from = head;
  bool replaced = false;
  if (oldLeft == 1) {
    const Line& old = a[head];
    if (old.eol.empty() && newLeft >= 1 && b[head].text == old.text && !b[head].eol.empty()) {
      ++from;  // the last line got the line end it lacked
    } else {
      replaced = true;
    }
  }
  int keyLines = 0, headers = 0;
  for (std::size_t i = from; i < head + newLeft; ++i) {
    const std::string_view t = b[i].text;
    const std::size_t eq = t.find('=');
    if (Trim(t).starts_with('[')) {
      const std::string_view h = Trim(t);
      CHECK(h.back() == ']' && SameName(h.substr(1, h.size() - 2), section));
      ++headers;
    } else {
      // A value that would not read back bare is written inside double quotes.
      const std::string_view stored = t.substr(eq == std::string_view::npos ? t.size() : eq + 1);
      CHECK(eq != std::string_view::npos && SameName(t.substr(0, eq), key) &&
            (stored == value || stored == "\"" + std::string(value) + "\""));
      ++keyLines;
    }
  }
  CHECK(keyLines == 1 || (keyLines == 0 && replaced == false && before == after));
  CHECK(headers <= 1);
  if (replaced) CHECK(headers == 0 && newLeft == 1);
}

void Fuzz(const IniInput& raw) {
  IniInput in = raw;
  std::vector<std::string_view> sections, keys;
  Names(in.file, sections, keys);
  const TextEncoding encoding = DetectEncoding(in.file);
  if ((in.flags & kPickSection) && !sections.empty()) {
    in.section = DecodeText(sections[in.section.size() % sections.size()], encoding);
  }
  if ((in.flags & kPickKey) && !keys.empty()) in.key = DecodeText(keys[in.key.size() % keys.size()], encoding);

  WriteFile(in.file);
  IniFile ini(path);
  const std::string probeBefore = ini.ReadString(in.probeSection, in.probeKey, kDefault);
  CHECK(probeBefore == kDefault || IsValidUtf8(probeBefore));
  const std::string keyBefore = ini.ReadString(in.section, in.key, kDefault);
  CHECK(keyBefore == kDefault || IsValidUtf8(keyBefore));

  bool written = true;
  try {
    ini.WriteString(in.section, in.key, in.value);
  } catch (const IniWriteError& e) {
    written = false;
    CHECK(std::string_view(e.what()) == "Unable to write to " + path);
  }
  const std::string after = ReadFile();
  CHECK(DirEntries() == std::vector<std::string>{"Config.ini"});
  if (!written) {
    CHECK(after == in.file);
    CHECK(!MustSucceed(in));
    return;
  }
  CHECK(ini.ReadString(in.section, in.key, kDefault) == in.value);
  if (!(SameName(in.probeSection, in.section) && SameName(in.probeKey, in.key))) {
    CHECK(ini.ReadString(in.probeSection, in.probeKey, kDefault) == probeBefore);
  }
  if (encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be) {
    // The mark stays in front and an odd last byte stays last; the lines compare as text.
    CHECK(after.substr(0, 2) == in.file.substr(0, 2));
    CHECK(after.size() % 2 == in.file.size() % 2);
    if (after.size() % 2 == 1) CHECK(after.back() == in.file.back());
    const auto text = [&](const std::string& bytes) {
      return DecodeText(std::string_view(bytes).substr(2, (bytes.size() - 2) & ~std::size_t{1}), encoding);
    };
    CheckOnlyKeyLinesChanged(text(in.file), text(after), Trim(in.section), Trim(in.key), in.value);
    return;
  }
  const auto section = EncodeText(std::string(Trim(in.section)), encoding);
  const auto key = EncodeText(std::string(Trim(in.key)), encoding);
  const auto value = EncodeText(in.value, encoding);
  CHECK(section && key && value);
  // ASCII alone reads the same in every encoding, so only then may the detected one change.
  CHECK(DetectEncoding(after) == encoding || IsAscii(after));
  CheckOnlyKeyLinesChanged(in.file, after, *section, *key, *value);
}

}  // namespace
}  // namespace ccu::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace ccu::fuzz;
  const char* shm = "/dev/shm";
  const char* base = access(shm, W_OK) == 0 ? shm : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string templ = std::string(base) + "/ccu-fuzz-ini-XXXXXX";
  CHECK(mkdtemp(templ.data()) != nullptr);
  dir = templ;
  path = dir + "/Config.ini";
  std::atexit(RemoveDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ccu::fuzz::Fuzz(ccu::fuzz::IniInput::Parse(data, size));
  return 0;
}
