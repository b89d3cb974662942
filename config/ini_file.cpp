#include "config/ini_file.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/config_ini.h"
#include "config/file_names.h"
#include "config/platform/file_in_place.h"
#include "config/platform/file_replace.h"
#include "config/platform/process.h"
#include "config/platform/system_error.h"
#include "config/platform/utf8_path.h"
#include "config/text_codec.h"

// The file is worked on as the bytes it holds: section and key names are ASCII, and '=', CR and
// LF never occur inside a GBK or UTF-8 character, so lines and keys can be found without decoding.
// A UTF-16 file (one that starts with FF FE or FE FF) is worked on the same way in 16-bit units.
// Only the value asked for is converted. A write edits the bytes in place, so lines it does not
// touch keep their bytes, line ends, comments and even text that is not valid in any encoding.
//
// Rules the Windows profile functions have and that the tools' files rely on:
// - a line is ended by CR LF, LF or a lone CR;
// - "[name]" starts a section (spaces around the brackets and the name do not count; anything
//   after ']' is ignored); "name=value" is a key, spaces around the name do not count; a line that
//   starts with ';' is a comment; other lines, and keys before the first section, belong to no key;
// - of sections with the same name only the first is read or written, and of keys with the same
//   name in it only the first;
// - a value loses the spaces and tabs around it, then one pair of matching quotes (" or ') around
//   the whole of it, as the profile functions read it ("0 " reads as 0).
// Unlike them, the spaces that end a code text are kept (keys Open, Close, Video and Rgb of the
// code-set sections Option and SendToPrj): there a trailing space is part of the code ("1 2 3 " is
// valid, "1 2 3" is not), and our own writes end codes that way. Of the blanks that end such an
// unquoted value, the spaces before the first tab stay and the rest goes ("CC\t" reads as CC,
// "1 2 3 \t" as "1 2 3 "). A quoted value ends at its closing quote, so blanks after it are
// dropped: "CC"  reads as CC, and '1 2 3 ' as 1 2 3 with its space. A value that would not read back
// as written (blanks in front, blanks at the end of a value that is no code text, a tab at the end,
// quotes around it) is written inside double quotes.
//
// A new key goes directly after the last key of its section (so before the blank lines and
// comments that end it), or after the header when the section has no key. A new section goes at
// the end of the file. New lines take the line end of the line they follow, or the file's first
// line end (CR LF in a file that has none).

namespace ccu {
namespace {

// The document's code units: bytes for GBK and UTF-8, 16-bit units for UTF-16. Section and key
// names, '=', ';', '[', ']', quotes, blanks and line ends are ASCII and are one unit in each.
template <typename C>
using Text = std::basic_string<C>;
template <typename C>
using View = std::basic_string_view<C>;

struct Line {
  std::size_t begin;  // first unit of the text
  std::size_t end;    // one past the text, where the line end starts
  std::size_t next;   // one past the line end
};

template <typename C>
bool IsEol(C c) {
  return c == C('\r') || c == C('\n');
}

template <typename C>
bool NextLine(View<C> units, std::size_t& pos, Line& line) {
  if (pos >= units.size()) return false;
  std::size_t end = pos;
  while (end < units.size() && !IsEol(units[end])) ++end;
  std::size_t next = end;
  if (next < units.size()) {
    next += (units[next] == C('\r') && next + 1 < units.size() && units[next + 1] == C('\n')) ? 2 : 1;
  }
  line = {pos, end, next};
  pos = next;
  return true;
}

template <typename C>
bool IsBlank(C c) {
  return c == C(' ') || c == C('\t');
}

template <typename C>
View<C> Trim(View<C> s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) { return Trim<char>(s); }

template <typename C>
bool IsQuote(C c) {
  return c == C('"') || c == C('\'');
}

// The value as read from the units after '=' (the rules above); codeText: a value whose trailing
// spaces belong to it.
template <typename C>
View<C> ValueOf(View<C> raw, bool codeText) {
  while (!raw.empty() && IsBlank(raw.front())) raw.remove_prefix(1);
  View<C> core = raw;
  while (!core.empty() && IsBlank(core.back())) core.remove_suffix(1);
  if (core.size() >= 2 && IsQuote(core.front()) && core.back() == core.front()) {
    return core.substr(1, core.size() - 2);
  }
  if (!codeText) return core;
  // The trailing blanks keep their spaces up to the first tab among them.
  const std::size_t firstTab = raw.find(C('\t'), core.size());
  return firstTab == View<C>::npos ? raw : raw.substr(0, firstTab);
}

// The units that read back as value.
template <typename C>
Text<C> StoredForm(Text<C> value, bool codeText) {
  if (ValueOf<C>(value, codeText) == View<C>(value)) return value;
  return C('"') + value + C('"');
}

template <typename C>
C AsciiLower(C c) {
  return (c >= C('A') && c <= C('Z')) ? static_cast<C>(c - C('A') + C('a')) : c;
}

template <typename C>
bool NamesEqual(View<C> a, View<C> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The code texts, whose trailing spaces are part of them.
bool IsCodeText(std::string_view section, std::string_view key) {
  const std::string_view s = Trim(section), k = Trim(key);
  const auto named = [](std::string_view name, const auto& names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return NamesEqual<char>(name, n); });
  };
  return named(s, kCodeSetSections) && named(k, kCodeTextKeys);
}

enum class LineKind { Other, Section, Key };

template <typename C>
struct Classified {
  LineKind kind = LineKind::Other;
  View<C> name;
  std::size_t valueBegin = 0;  // Key only: offset in the file of the unit after '='
};

template <typename C>
Classified<C> Classify(View<C> units, const Line& line) {
  const View<C> text = units.substr(line.begin, line.end - line.begin);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i == text.size() || text[i] == C(';')) return {};
  if (text[i] == C('[')) {
    const std::size_t close = text.find(C(']'), i + 1);
    if (close == View<C>::npos) return {};
    return {LineKind::Section, Trim(text.substr(i + 1, close - i - 1)), 0};
  }
  const std::size_t eq = text.find(C('='), i);
  if (eq == View<C>::npos) return {};
  const View<C> name = Trim(text.substr(i, eq - i));
  if (name.empty()) return {};
  return {LineKind::Key, name, line.begin + eq + 1};
}

// The file's line end for new lines: its first one, CR LF in a file that has none.
template <typename C>
Text<C> FirstEol(View<C> units, std::size_t from) {
  std::size_t at = from;
  while (at < units.size() && !IsEol(units[at])) ++at;
  if (at == units.size() || (units[at] == C('\r') && at + 1 < units.size() && units[at + 1] == C('\n'))) {
    return {C('\r'), C('\n')};
  }
  return Text<C>(1, units[at]);
}

// The file as it lies on disk. A UTF-16 file (it starts with its byte order mark) is held as its
// 16-bit units, so a line that is not touched goes back unit for unit, unpaired surrogates and
// all; an odd byte at the end belongs to no unit and stays after them.
struct Document {
  std::string bytes;
  TextEncoding encoding = TextEncoding::Gbk;
  bool exists = false;
  std::u16string units;  // UTF-16 only
  std::string oddTail;   // UTF-16 only

  bool Wide() const { return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be; }
  std::size_t BodyStart() const { return encoding == TextEncoding::Utf8Bom ? kUtf8Bom.size() : 0; }

  void SplitUnits() {
    const bool big = encoding == TextEncoding::Utf16Be;
    units.clear();
    std::size_t i = 2;  // after the mark
    for (; i + 1 < bytes.size(); i += 2) {
      const auto hi = static_cast<unsigned char>(bytes[big ? i : i + 1]);
      const auto lo = static_cast<unsigned char>(bytes[big ? i + 1 : i]);
      units += static_cast<char16_t>((hi << 8) | lo);
    }
    oddTail = bytes.substr(std::min(i, bytes.size()));
  }

  std::string JoinUnits(std::u16string_view text) const {
    const bool big = encoding == TextEncoding::Utf16Be;
    std::string out = std::string(big ? kUtf16BeBom : kUtf16LeBom);
    out.reserve(2 + text.size() * 2 + oddTail.size());
    for (const char16_t u : text) {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += big ? hi : lo;
      out += big ? lo : hi;
    }
    return out + oddTail;
  }
};

enum class LoadResult { Ok, Missing, NotAFile, Failed, TooLarge };

// Only regular files are read; a folder, a FIFO or a device reads as a missing file and is never
// replaced. *failure: why a Failed or TooLarge file was not read, and a folder where the file belongs
// (IsFolder); kind None otherwise.
LoadResult Load(const std::string& path, Document& doc, FileFailure* failure = nullptr) {
  std::string reason;
  long code = 0;
  const auto failed = [&](FileFailureKind kind) {
    if (!failure) return;
    *failure = MakeFileFailure(kind, path, FileAccess::Read);
    failure->systemCode = code;
    failure->systemText = reason;
  };
  if (failure) *failure = {};
  auto outcome = platform::ReadRegularFile(path, doc.bytes, &reason, &code);
  if (outcome == platform::ReadOutcome::Missing && RecoverInterruptedSave(path)) {
    outcome = platform::ReadRegularFile(path, doc.bytes, &reason, &code);
  }
  switch (outcome) {
    case platform::ReadOutcome::Ok:
      break;
    case platform::ReadOutcome::Missing:
      return LoadResult::Missing;
    case platform::ReadOutcome::NotAFile: {
      std::error_code ec;
      if (std::filesystem::is_directory(platform::PathFromUtf8(path), ec)) {
        reason.clear();
        failed(FileFailureKind::IsFolder);
      }
      return LoadResult::NotAFile;
    }
    case platform::ReadOutcome::Failed: {
      const FileFailureKind kind = platform::FileFailureKindOfSystemError(code);
      failed(kind == FileFailureKind::None ? FileFailureKind::Other : kind);
      return LoadResult::Failed;
    }
    case platform::ReadOutcome::TooLarge: {
      std::error_code ec;
      const auto size = std::filesystem::file_size(platform::PathFromUtf8(path), ec);
      reason.clear();  // the tool's bound, not the system's refusal
      failed(FileFailureKind::TooLarge);
      if (failure && !ec) failure->size = static_cast<std::uint64_t>(size);
      return LoadResult::TooLarge;
    }
  }
  doc.exists = true;
  doc.encoding = DetectEncoding(doc.bytes);
  if (doc.Wide()) doc.SplitUnits();
  return LoadResult::Ok;
}

template <typename C>
struct KeyLine {
  Line line;
  std::size_t valueBegin;
  View<C> name;
};

template <typename C>
struct SectionScan {
  bool found = false;
  Line header{};
  std::vector<KeyLine<C>> keys;  // in file order, duplicates included
};

// The first section named `section`, with its key lines. Stops at the section that follows it.
template <typename C>
SectionScan<C> ScanSection(View<C> units, std::size_t from, View<C> section) {
  SectionScan<C> scan;
  std::size_t pos = from;
  Line line;
  while (NextLine(units, pos, line)) {
    const Classified<C> c = Classify(units, line);
    if (c.kind == LineKind::Section) {
      if (scan.found) break;
      if (NamesEqual(c.name, section)) {
        scan.found = true;
        scan.header = line;
      }
    } else if (c.kind == LineKind::Key && scan.found) {
      scan.keys.push_back({line, c.valueBegin, c.name});
    }
  }
  return scan;
}

template <typename C>
const KeyLine<C>* FindKey(const SectionScan<C>& scan, View<C> key) {
  for (const KeyLine<C>& k : scan.keys) {
    if (NamesEqual(k.name, key)) return &k;
  }
  return nullptr;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// UTF-8 from the program to the document's units, and back.
template <typename C>
std::optional<Text<C>> ToUnits(std::string_view utf8, const Document& doc) {
  if constexpr (std::is_same_v<C, char16_t>) {
    return Utf8ToUtf16(utf8);
  } else {
    return EncodeText(utf8, doc.encoding);
  }
}

template <typename C>
std::string FromUnits(View<C> units, const Document& doc) {
  if constexpr (std::is_same_v<C, char16_t>) {
    return Utf16ToUtf8(units);
  } else {
    return DecodeText(units, doc.encoding);
  }
}

template <typename C>
std::vector<std::string> ReadFrom(const Document& doc, View<C> units, const std::string& section,
                                  const std::vector<std::string>& keys, const std::string& def) {
  std::vector<std::string> values(keys.size(), def);
  const auto sectionUnits = ToUnits<C>(Trim(section), doc);
  if (!sectionUnits) return values;
  const SectionScan<C> scan = ScanSection<C>(units, doc.BodyStart(), *sectionUnits);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto keyUnits = ToUnits<C>(Trim(keys[i]), doc);
    const KeyLine<C>* found = keyUnits ? FindKey<C>(scan, *keyUnits) : nullptr;
    if (found == nullptr) continue;
    values[i] = FromUnits<C>(
        ValueOf<C>(units.substr(found->valueBegin, found->line.end - found->valueBegin), IsCodeText(section, keys[i])),
        doc);
  }
  return values;
}

// The new units of the document, or nothing when a name or value cannot be stored as given.
template <typename C>
std::optional<Text<C>> Edited(const Document& doc, const Text<C>& old, std::string_view sectionName,
                              const std::vector<std::pair<std::string, std::string>>& values) {
  const auto sectionUnits = ToUnits<C>(sectionName, doc);
  // The second byte of a GBK character can be ']' (E5 5D), which would end the header early.
  if (!sectionUnits || sectionUnits->find(C(']')) != Text<C>::npos) return std::nullopt;

  struct Pending {
    Text<C> key;
    Text<C> value;
  };
  std::vector<Pending> pending;
  for (const auto& [rawKey, rawValue] : values) {
    auto keyUnits = ToUnits<C>(Trim(rawKey), doc);
    auto valueUnits = ToUnits<C>(rawValue, doc);
    if (!keyUnits || !valueUnits) return std::nullopt;
    bool merged = false;  // the same key twice in one call: the later value counts
    for (Pending& p : pending) {
      if (NamesEqual<C>(p.key, *keyUnits)) {
        p.value = StoredForm<C>(std::move(*valueUnits), IsCodeText(sectionName, rawKey));
        merged = true;
      }
    }
    if (!merged) {
      Text<C> stored = StoredForm<C>(std::move(*valueUnits), IsCodeText(sectionName, rawKey));
      pending.push_back({std::move(*keyUnits), std::move(stored)});
    }
  }
  if (pending.empty()) return old;

  const View<C> oldView = old;
  const Text<C> eol = FirstEol<C>(oldView, doc.BodyStart());
  const SectionScan<C> scan = ScanSection<C>(oldView, doc.BodyStart(), *sectionUnits);
  const auto keyLine = [](const Pending& p) { return p.key + C('=') + p.value; };

  Text<C> out;
  out.reserve(old.size() + 256);
  if (!scan.found) {
    out = old;
    if (out.size() > doc.BodyStart() && !IsEol(out.back())) out += eol;
    out += C('[');
    out += *sectionUnits;
    out += C(']');
    out += eol;
    for (const Pending& p : pending) out += keyLine(p) + eol;
    return out;
  }
  // Replacements in file order, then the insertion of the new keys after the anchor line.
  struct Edit {
    std::size_t at, erase;
    Text<C> text;
  };
  std::vector<Edit> edits;
  Text<C> inserted;
  const Line& anchor = scan.keys.empty() ? scan.header : scan.keys.back().line;
  const bool anchorEnded = anchor.next > anchor.end;
  const Text<C> anchorEol = anchorEnded ? old.substr(anchor.end, anchor.next - anchor.end) : eol;
  for (const Pending& p : pending) {
    if (const KeyLine<C>* k = FindKey<C>(scan, p.key)) {
      edits.push_back({k->valueBegin, k->line.end - k->valueBegin, p.value});
    } else if (anchorEnded) {
      inserted += keyLine(p) + anchorEol;
    } else {
      // The anchor is the last line and has no line end: the file keeps ending without one.
      inserted += anchorEol + keyLine(p);
    }
  }
  if (!inserted.empty()) edits.push_back({anchorEnded ? anchor.next : anchor.end, 0, std::move(inserted)});
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  std::size_t copied = 0;
  for (const Edit& e : edits) {
    out.append(old, copied, e.at - copied);
    out += e.text;
    copied = e.at + e.erase;
  }
  out.append(old, copied, Text<C>::npos);
  return out;
}

void ReplaceAtomically(const std::string& path, const std::string& bytes, bool existed, std::string_view blankLine);

// A line end in the document's encoding, for padding.
std::string_view BlankLine(const Document& doc) {
  using namespace std::string_view_literals;
  if (doc.encoding == TextEncoding::Utf16Le) return "\n\0"sv;
  if (doc.encoding == TextEncoding::Utf16Be) return "\0\n"sv;
  return "\n"sv;
}

}  // namespace

namespace {

// The platform error box's words: "Unable to write to <path>", and for a file that could not be read
// first, "cannot read <path>: <reason>".
std::string WriteErrorMessage(const FileFailure& failure) {
  if (failure.access == FileAccess::Read) {
    const std::string reason =
        failure.kind == FileFailureKind::TooLarge ? platform::TooLargeReason(failure.size) : failure.systemText;
    return "cannot read " + failure.path + ": " + reason;
  }
  if (failure.kind == FileFailureKind::Locked) return "Unable to write to " + failure.path + ": another program holds it";
  if (failure.kind == FileFailureKind::ReservedName || failure.kind == FileFailureKind::BadName) {
    return NameRefusedText(failure);
  }
  return "Unable to write to " + failure.path;
}

FileFailure WriteFailure(FileFailureKind kind, const std::string& path) {
  return MakeFileFailure(kind, path, FileAccess::Write);
}

}  // namespace

IniWriteError::IniWriteError(const std::string& path) : IniWriteError(WriteFailure(FileFailureKind::Other, path)) {}

IniWriteError::IniWriteError(FileFailure failure)
    : std::runtime_error(WriteErrorMessage(failure)), failure_(std::move(failure)) {}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  return ReadStrings(section, {key}, def).front();
}

std::vector<std::string> IniFile::ReadStrings(const std::string& section, const std::vector<std::string>& keys,
                                              const std::string& def) const {
  return ReadStrings(section, keys, def, nullptr);
}

std::vector<std::string> IniFile::ReadStrings(const std::string& section, const std::vector<std::string>& keys,
                                              const std::string& def, FileFailure* failure) const {
  Document doc;
  const LoadResult loaded = Load(path_, doc, failure);
  if (loaded != LoadResult::Ok) return std::vector<std::string>(keys.size(), def);
  if (doc.Wide()) return ReadFrom<char16_t>(doc, doc.units, section, keys, def);
  return ReadFrom<char>(doc, doc.bytes, section, keys, def);
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  WriteStrings(section, {{key, value}});
}

namespace {

// Names and values that would break the line structure are refused: nothing is written rather
// than something other than what was asked.
bool Storable(std::string_view sectionName, const std::vector<std::pair<std::string, std::string>>& values) {
  if (HasLineBreak(sectionName) || sectionName.find(']') != std::string_view::npos) return false;
  for (const auto& [rawKey, rawValue] : values) {
    const std::string_view keyName = Trim(rawKey);
    if (keyName.empty() || HasLineBreak(keyName) || keyName.find('=') != std::string_view::npos ||
        keyName.front() == ';' || keyName.front() == '[' || HasLineBreak(rawValue)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> IniFile::NewFileBytes(const std::string& section,
                                                 const std::vector<std::pair<std::string, std::string>>& values) {
  const std::string_view sectionName = Trim(section);
  if (!Storable(sectionName, values)) return std::nullopt;
  const Document empty;
  return Edited<char>(empty, empty.bytes, sectionName, values);
}

void IniFile::WriteStrings(const std::string& section,
                           const std::vector<std::pair<std::string, std::string>>& values) {
  // Before the file is looked at: on Windows COM5.ini would open the port.
  if (const auto bad = FileNameFailure(path_, FileAccess::Write)) throw IniWriteError(*bad);
  Document doc;
  FileFailure unread;
  const LoadResult loaded = Load(path_, doc, &unread);
  // A file that is there but cannot be read must not be replaced by one without its content.
  if (loaded == LoadResult::TooLarge) throw IniWriteError(unread);
  if (loaded == LoadResult::Failed || loaded == LoadResult::NotAFile) {
    unread.access = FileAccess::Write;
    unread.path = path_;
    if (!unread.Failed()) unread.kind = FileFailureKind::Other;  // a device or a FIFO
    throw IniWriteError(unread);
  }

  // The file's encoding may still refuse a character below.
  const std::string_view sectionName = Trim(section);
  const FileFailure unstorable = WriteFailure(FileFailureKind::BadContent, path_);
  if (!Storable(sectionName, values)) throw IniWriteError(unstorable);
  if (values.empty()) return;
  std::string out;
  if (doc.Wide()) {
    const auto units = Edited<char16_t>(doc, doc.units, sectionName, values);
    if (!units) throw IniWriteError(unstorable);
    out = doc.JoinUnits(*units);
  } else {
    const auto bytes = Edited<char>(doc, doc.bytes, sectionName, values);
    if (!bytes) throw IniWriteError(unstorable);
    out = *bytes;
    // A GBK file that would now look like UTF-8 (or the other way) would be misread from then on;
    // ASCII alone reads the same either way.
    if (DetectEncoding(out) != doc.encoding && !IsAscii(out)) throw IniWriteError(unstorable);
  }
  if (doc.exists && out == doc.bytes) return;
  ReplaceAtomically(path_, out, doc.exists, BlankLine(doc));
}

namespace {

std::atomic<unsigned> tempCounter{0};

// A temporary file is named ".<file>.tmp-<pid>-<n>-<size>-<hash>": the process that writes it, and
// the length and FNV-1a hash of what it is to hold, so that a program killed at any moment leaves a
// file that tells by itself whether it is whole. Those of earlier versions end after <n>.
std::uint64_t ContentHash(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string TempPrefix(const std::string& fileName) { return "." + fileName + ".tmp-"; }

std::string TempName(const std::string& fileName, std::string_view bytes, unsigned counter) {
  char seal[40];
  std::snprintf(seal, sizeof seal, "-%zu-%016llx", bytes.size(), static_cast<unsigned long long>(ContentHash(bytes)));
  std::string name = TempPrefix(fileName);
  name += std::to_string(platform::CurrentProcessId());
  name += '-';
  name += std::to_string(counter);
  name += seal;
  return name;
}

// Windows names match without regard to case, so a save made as config.ini left its file for Config.ini.
bool StartsWithName(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
#ifdef _WIN32
  return NamesEqual<char>(name.substr(0, prefix.size()), prefix);
#else
  return name.substr(0, prefix.size()) == prefix;
#endif
}

// Decimal digits up to the next '-' (or the end) from pos; pos moves past them.
std::optional<std::uint64_t> DigitsAt(std::string_view name, std::size_t& pos) {
  const std::size_t from = pos;
  std::uint64_t value = 0;
  while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && pos - from < 19) {
    value = value * 10 + static_cast<std::uint64_t>(name[pos] - '0');
    ++pos;
  }
  if (pos == from || (pos < name.size() && name[pos] != '-')) return std::nullopt;
  return value;
}

struct TempFile {
  std::uint32_t pid = 0;
  bool sealed = false;  // the name carries size and hash
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
};

// The parts of a temporary file's name for fileName; nothing for any other name.
std::optional<TempFile> ParseTempName(std::string_view name, const std::string& fileName) {
  const std::string prefix = TempPrefix(fileName);
  if (!StartsWithName(name, prefix)) return std::nullopt;
  std::size_t pos = prefix.size();
  const auto pid = DigitsAt(name, pos);
  if (!pid || *pid == 0 || *pid > 0xFFFFFFFFu || pos == name.size()) return std::nullopt;
  ++pos;
  if (!DigitsAt(name, pos)) return std::nullopt;
  TempFile temp;
  temp.pid = static_cast<std::uint32_t>(*pid);
  if (pos == name.size()) return temp;
  ++pos;
  const auto size = DigitsAt(name, pos);
  if (!size || pos == name.size() || name.size() - pos != 17) return std::nullopt;
  std::uint64_t hash = 0;
  for (const char c : name.substr(pos + 1)) {
    const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    hash = hash * 16 + static_cast<std::uint64_t>(digit);
  }
  temp.sealed = true;
  temp.size = *size;
  temp.hash = hash;
  return temp;
}

// A temporary file left by a process that no longer runs (one of ours that runs is a save going on).
bool LeftOver(const TempFile& temp) {
  return temp.pid != platform::CurrentProcessId() && platform::ProcessGone(temp.pid);
}

// The folder and the name of the file a save of path replaces. Through a symbolic link the file it
// points at is replaced, and the link stays.
struct SaveTarget {
  std::filesystem::path dir;
  std::string fileName;
  std::string path;
};

SaveTarget TargetOf(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = platform::PathFromUtf8(path);
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  return {target.has_parent_path() ? target.parent_path() : fs::path("."), platform::Utf8FromPath(target.filename()),
          platform::Utf8FromPath(target)};
}

// A process killed during a save leaves its temporary file behind. While the file it was for is
// there, those of processes that no longer exist are removed at the next save, so they do not pile
// up beside Config.ini. Without that file they are left alone: one may be all that is left of it.
void RemoveStaleTemporaries(const SaveTarget& target) {
  namespace fs = std::filesystem;
  // Removed after the listing: a folder listed while entries go may skip some (tmpfs does).
  std::vector<std::string> stale;
  std::error_code ec;
  for (fs::directory_iterator it(target.dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = platform::Utf8FromPath(it->path().filename());
    const auto temp = ParseTempName(name, target.fileName);
    if (temp && LeftOver(*temp)) stale.push_back(platform::Utf8FromPath(it->path()));
  }
  for (const std::string& file : stale) platform::RemoveFile(file);
}

// Writes a temporary file beside the target, flushes it to disk and puts it in the target's place,
// so the target is always either the old file or the new one, never a part of either.
void ReplaceAtomically(const std::string& path, const std::string& bytes, bool existed, std::string_view blankLine) {
  const SaveTarget target = TargetOf(path);
  const std::string& targetPath = target.path;
  // Replacing needs only a writable folder, so a file the user made read-only would be replaced
  // all the same. Refuse as an in-place write would.
  if (existed && platform::IsReadOnlyFile(targetPath)) {
    throw IniWriteError(WriteFailure(FileFailureKind::PermissionDenied, path));
  }

  if (existed) RemoveStaleTemporaries(target);
  std::string temp;
  auto created = platform::CreateOutcome::Exists;
  for (int attempt = 0; attempt < 100 && created == platform::CreateOutcome::Exists; ++attempt) {
    const std::string name = TempName(target.fileName, bytes, tempCounter.fetch_add(1));
    temp = platform::Utf8FromPath(target.dir / platform::PathFromUtf8(name));
    created = platform::WriteNewFile(temp, bytes, existed ? &targetPath : nullptr);
  }
  if (created == platform::CreateOutcome::Refused && existed) {
    // A shared install folder may refuse new files while Config.ini itself is writable.
    if (!platform::RewriteInPlace(targetPath, bytes, blankLine)) {
      throw IniWriteError(LastSystemFileFailure(path, FileAccess::Write));
    }
    return;
  }
  if (created == platform::CreateOutcome::Refused) {
    throw IniWriteError(WriteFailure(FileFailureKind::PermissionDenied, path));
  }
  if (created != platform::CreateOutcome::Created) throw IniWriteError(LastSystemFileFailure(path, FileAccess::Write));
  if (!platform::MoveIntoPlace(temp, targetPath, existed)) {
    const FileFailure failed = LastSystemFileFailure(path, FileAccess::Write);
    platform::RemoveFile(temp);
    throw IniWriteError(failed);
  }
}

}  // namespace

bool RecoverInterruptedSave(const std::string& path) {
  namespace fs = std::filesystem;
  const SaveTarget target = TargetOf(path);
  struct Candidate {
    fs::path file;
    fs::file_time_type written;
  };
  std::optional<Candidate> newest;
  std::error_code ec;
  for (fs::directory_iterator it(target.dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const auto temp = ParseTempName(platform::Utf8FromPath(it->path().filename()), target.fileName);
    if (!temp || !temp->sealed || !LeftOver(*temp)) continue;
    std::error_code entryEc;
    if (!it->is_regular_file(entryEc) || it->file_size(entryEc) != temp->size || entryEc) continue;
    const auto written = it->last_write_time(entryEc);
    if (entryEc || (newest && written <= newest->written)) continue;
    std::string bytes;
    if (platform::ReadRegularFile(platform::Utf8FromPath(it->path()), bytes) != platform::ReadOutcome::Ok) continue;
    if (bytes.size() != temp->size || ContentHash(bytes) != temp->hash) continue;
    newest = Candidate{it->path(), written};
  }
  if (!newest) return false;
  return platform::MoveToFreeName(platform::Utf8FromPath(newest->file), target.path) == platform::MoveOutcome::Moved;
}

}  // namespace ccu
