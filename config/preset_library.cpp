/*
 * Lists, searches, reads and saves presets, kept as one INI file per model in a folder per maker.
 * The shipped library and the user's own have the same layout, so one set of listing functions
 * serves both. Listings pass through ListFolder, which filters and sorts them, so a position means
 * the same entry as long as the folder does not change. PresetSearch and ResolvePreset compare
 * typed text with names after FoldForSearch has evened out case and width. SaveUserPreset puts a
 * comment at the top of its file, and ListAllPresets later shows that first comment as the
 * preset's source.
 */
#include "config/preset_library.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include "config/app_paths.h"
#include "config/edit_distance.h"
#include "config/file_names.h"
#include "config/ini_file.h"
#include "config/platform/file_attributes.h"
#include "config/platform/file_replace.h"
#include "config/platform/utf8_path.h"
#include "config/text_codec.h"

namespace ccu {
namespace fs = std::filesystem;

namespace {

// Appended to exeDir as it is, so exeDir has to end in a separator.
constexpr const char* kLibraryFolder = "Prj232Code";
// The nine lowest flags, read-only to temporary: a model file may carry any of them, nothing above.
constexpr std::uint32_t kModelMask = 0x1FF;

}  // namespace

std::uint32_t AttributeWord(const fs::path& entry) { return platform::FileAttributeWord(entry); }

namespace {

// Upper case as NTFS folds names: ASCII is what matters for a library; Latin-1, Latin Extended-A,
// Greek, Cyrillic and full-width Latin letters are folded too. Chinese has no case.
char16_t UpCase(char16_t u) {
  if (u >= u'a' && u <= u'z') return static_cast<char16_t>(u - 0x20);
  if (u < 0xE0) return u;
  // U+00F7 is the division sign in the middle of the small letters; it has no capital.
  if (u <= 0xFE) return u == 0xF7 ? u : static_cast<char16_t>(u - 0x20);
  // The capital of this letter lies outside Latin-1, so no fixed distance leads to it.
  if (u == 0xFF) return 0x178;
  // In these ranges the capital has the even code and its small letter the next odd one: U+0101
  // becomes U+0100.
  if ((u >= 0x100 && u <= 0x12F) || (u >= 0x132 && u <= 0x137) || (u >= 0x14A && u <= 0x177)) {
    return (u & 1) ? static_cast<char16_t>(u - 1) : u;
  }
  // Here the pairs are shifted by one, with the capital on the odd code: U+013A becomes U+0139.
  if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) {
    return (u & 1) ? u : static_cast<char16_t>(u - 1);
  }
  // The final sigma shares its capital with the ordinary one, U+03C3, which the next line takes to
  // U+03A3 as well.
  if (u == 0x3C2) return 0x3A3;
  if ((u >= 0x3B1 && u <= 0x3CB)) return static_cast<char16_t>(u - 0x20);
  if (u >= 0x430 && u <= 0x44F) return static_cast<char16_t>(u - 0x20);
  // This Cyrillic row lies 0x50 above its capitals, not 0x20: U+0451 becomes U+0401.
  if (u >= 0x450 && u <= 0x45F) return static_cast<char16_t>(u - 0x50);
  if (u >= 0xFF41 && u <= 0xFF5A) return static_cast<char16_t>(u - 0x20);
  return u;
}

// Names compare as NTFS lists them: UTF-16 code units with letter case folded; ties by bytes.
std::u16string ListingKey(const std::string& name) {
  // The order of UTF-8 bytes would differ: a character above U+FFFF starts with a surrogate from
  // U+D800 on and so sorts before U+FF21, while its UTF-8 bytes sort after.
  std::u16string key = Utf8ToUtf16Lossy(name);
  for (char16_t& u : key) u = UpCase(u);
  return key;
}

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

bool EndsWithIniAnyCase(const std::string& name) {
  // A name that is just ".ini" passes and has an empty stem.
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  // Setting bit 0x20 turns an ASCII capital into its small letter, 'I' (0x49) into 'i' (0x69), and
  // no other byte than these two gives 'i'.
  return tail[0] == '.' && (tail[1] | 0x20) == 'i' && (tail[2] | 0x20) == 'n' && (tail[3] | 0x20) == 'i';
}

// Every entry of a folder that keep takes, in listing order; nothing for a folder that is missing
// or cannot be read. keep gets the entry's name and the entry.
template <typename Keep>
std::vector<std::string> ListFolder(const fs::path& folder, Keep keep) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // increment(ec) stands in for ++, which would throw on an error. A failure ends the loop, and
  // the names found so far are kept.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = platform::Utf8FromPath(it->path().filename());
    if (IsDotName(name)) continue;
    if (keep(name, *it)) names.push_back(std::move(name));
  }
  // The folder search here has no stable order of its own; positions stored in Config.ini need one.
  // Each name is folded once, not at every comparison.
  std::vector<std::pair<std::u16string, std::string>> keyed;
  keyed.reserve(names.size());
  // std::move is only a cast here: the string is moved inside emplace_back, after ListingKey has
  // read it.
  for (std::string& name : names) keyed.emplace_back(ListingKey(name), std::move(name));
  // Pairs compare by key and then by name, so "A.ini" comes before "a.ini" although their keys are
  // equal.
  std::sort(keyed.begin(), keyed.end());
  names.clear();
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
  return names;
}

bool IsSeries(const fs::directory_entry& entry) {
  const std::uint32_t word = AttributeWord(entry.path());
  if (word & (attr::kHidden | attr::kSystem)) return false;  // the search leaves these out
  // Any flag besides the directory's makes word differ from its masked value, and the entry is
  // left out.
  return (word & attr::kDirectory) == word;                  // a plain folder (or a plain entry, 0)
}

bool IsModel(const std::string& name, const fs::directory_entry& entry) {
  if (!EndsWithIniAnyCase(name)) return false;
#ifdef _WIN32
  // The complement leaves the bits from 9 up: 0x21 (read-only, archive) passes, 0x420 (archive,
  // reparse point) does not.
  return (AttributeWord(entry.path()) & ~kModelMask) == 0;
#else
  // Here only a link (a reparse point) carries a flag above the mask, and the folder listing has
  // told the entry's kind already: no look at each file, which a library of thousands would feel.
  std::error_code ec;
  // If the kind cannot be told, ec is set and the attribute word decides, as it does for a link.
  if (!entry.is_symlink(ec) && !ec) return true;
  return (AttributeWord(entry.path()) & ~kModelMask) == 0;
#endif
}

}  // namespace

// Has to give the same order as the sort in ListFolder, so that a place worked out with it fits a
// listing; change the two together.
bool ListingOrderLess(const std::string& a, const std::string& b) {
  const std::u16string ka = ListingKey(a), kb = ListingKey(b);
  if (ka != kb) return ka < kb;
  return a < b;
}

// Ends in a slash because series names are appended to it directly.
std::string ShippedLibraryDir(const std::string& exeDir) { return exeDir + kLibraryFolder + "/"; }

std::string UserLibraryDir(const std::string& configPath) {
  const fs::path config = platform::PathFromUtf8(configPath);
  // A config path without a folder part gives a relative library path, taken from the current
  // folder.
  const std::string dir = config.has_parent_path() ? platform::Utf8FromPath(config.parent_path()) + "/" : "";
  return dir + "UserPrj232Code/";
}

std::vector<std::string> ListSeriesIn(const std::string& libraryDir) {
  return ListFolder(platform::PathFromUtf8(libraryDir),
                    [](const std::string&, const fs::directory_entry& entry) { return IsSeries(entry); });
}

std::vector<std::string> ListModelsIn(const std::string& libraryDir, const std::string& series) {
  // No separator is put in between, so libraryDir must bring its own at the end.
  return ListFolder(platform::PathFromUtf8(libraryDir + series), IsModel);
}

std::vector<std::string> ListSeries(const std::string& exeDir) { return ListSeriesIn(exeDir + kLibraryFolder); }

std::vector<std::string> ListModels(const std::string& exeDir, const std::string& series) {
  return ListModelsIn(ShippedLibraryDir(exeDir), series);
}

std::string ModelPath(const std::string& exeDir, const std::string& series, const std::string& model) {
  return exeDir + kLibraryFolder + "/" + series + "/" + model;
}

namespace {

// Makers' names as Chinese installers know them.
struct MakerNames {
  const char* maker;
  const char* other;
};
constexpr MakerNames kMakerNames[] = {
    {"Acer", "宏碁"},       {"Barco", "巴可"},    {"BenQ", "明基"},       {"Canon", "佳能"},
    {"Casio", "卡西欧"},    {"Christie", "科视"}, {"Dell", "戴尔"},       {"Epson", "爱普生"},
    {"Hitachi", "日立"},    {"InFocus", "富可视"}, {"LG", "乐金"},         {"Mitsubishi", "三菱"},
    {"NEC", "日电"},        {"Optoma", "奥图码"}, {"Panasonic", "松下"},  {"Ricoh", "理光"},
    {"Sanyo", "三洋"},      {"Sharp", "夏普"},    {"Sony", "索尼"},       {"Toshiba", "东芝"},
    {"ViewSonic", "优派"},  {"Vivitek", "丽讯"},
};

}  // namespace

// Looks the table up in both directions: "EPSON" gives "爱普生", and "爱普生" gives "Epson". Latin names
// are compared folded, Chinese ones exactly, and a maker not in the table gives an empty list. The
// views point at string literals and stay valid after the call.
std::vector<std::string_view> MakerOtherNames(std::string_view maker) {
  std::vector<std::string_view> names;
  const std::string folded = FoldForSearch(maker);
  for (const MakerNames& row : kMakerNames) {
    if (FoldForSearch(row.maker) == folded) names.emplace_back(row.other);
    if (maker == row.other) names.emplace_back(row.maker);  // a series folder named in Chinese
  }
  return names;
}

std::string ModelStem(const std::string& modelFile) {
  // Only the last four bytes go, so "A.B.INI" gives "A.B"; a name with another ending comes back
  // whole.
  return EndsWithIniAnyCase(modelFile) ? modelFile.substr(0, modelFile.size() - 4) : modelFile;
}

// Makes small ASCII letters and digits of both ASCII and full-width input, so "ＥＰ３" and "EP3" both
// become "ep3". Other bytes pass unchanged, so Chinese text matches byte for byte.
std::string FoldForSearch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Full-width Latin letters (U+FF21-FF3A, U+FF41-FF5A, EF BC A1.. / EF BD 81..) as ASCII:
    // a Chinese input method types them.
    if (c == 0xEF && i + 2 < text.size()) {
      const unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
      const unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
      if (b1 == 0xBC && b2 >= 0xA1 && b2 <= 0xBA) {
        // Full-width capitals become small letters at once: EF BC A3 gives 'a' + 2, which is 'c',
        // the same as EF BD 83 below.
        out += static_cast<char>('a' + (b2 - 0xA1));
        // Two bytes are skipped here and the third by the loop's own ++i.
        i += 2;
        continue;
      }
      if (b1 == 0xBC && b2 >= 0x90 && b2 <= 0x99) {  // full-width digits
        out += static_cast<char>('0' + (b2 - 0x90));
        i += 2;
        continue;
      }
      if (b1 == 0xBD && b2 >= 0x81 && b2 <= 0x9A) {
        out += static_cast<char>('a' + (b2 - 0x81));
        i += 2;
        continue;
      }
    }
    // An EF sequence that is cut short or outside the ranges above also gets here, and is copied
    // byte by byte.
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : static_cast<char>(c);
  }
  return out;
}

// Collects the comment lines above the first section or value, then has IniFile read the file
// again for baud rate and parity. A file that cannot be read gives empty notes, and a missing key
// leaves its field unset.
ModelNotes ReadModelNotes(const std::string& modelPath) {
  ModelNotes notes;
  std::string bytes;
  if (platform::ReadRegularFile(modelPath, bytes) != platform::ReadOutcome::Ok) return notes;
  // DetectEncoding sees the byte order mark, but the decoded text starts after it; otherwise the
  // first line would not begin with its ';' or '['.
  const std::string text = DecodeText(bytes.substr(bytes.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0),
                                      DetectEncoding(bytes));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // Moved on before the checks below, whose continue would otherwise meet the same line again.
    // After a last line without a line end, start is past the text and the loop stops.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.empty()) continue;
    if (line.front() == '[') break;
    if (line.front() != ';' && line.front() != '#') break;
    line.remove_prefix(1);
    // A bare ';' is kept as an empty comment.
    notes.comments.emplace_back(TrimBlanks(line));
  }
  const IniFile ini(modelPath);
  // The odd first byte keeps a missing key apart from one that is there with an empty value. The
  // literal is in two pieces because in "\x01absent" the a and b would be read as further hex
  // digits.
  constexpr const char* kAbsent = "\x01" "absent";
  const auto values = ini.ReadStrings(kSectionOption, {"BaudRate", "Parity"}, kAbsent);
  if (values[0] != kAbsent) notes.baudRate = values[0];
  if (values[1] != kAbsent) notes.parity = values[1];
  return notes;
}

void PresetSearch::AddSeries(int position, const std::string& maker, const std::vector<std::string>& models) {
  Series s;
  // Find hands this number back in its hits, so the caller can tell which series was meant.
  s.position = position;
  s.keys = FoldForSearch(maker);
  // The line feed keeps the names apart: a typed word without one cannot match across the end of
  // one name and the start of the next.
  for (std::string_view other : MakerOtherNames(maker)) s.keys += "\n" + FoldForSearch(other);
  s.models.reserve(models.size());
  // Order and count stay those of the caller's list, since Find reports models by their index in
  // it.
  for (const std::string& m : models) s.models.push_back(FoldForSearch(ModelStem(m)));
  series_.push_back(std::move(s));
}

std::size_t PresetSearch::ModelCount() const {
  std::size_t n = 0;
  for (const Series& s : series_) n += s.models.size();
  return n;
}

// Each word of the query must occur in the maker's names or in the model's: "epson x05" finds the
// Epson models with "x05" in their name. Hits keep the order in which the series were added, and a
// series without a matching model gives none.
std::vector<PresetSearch::Hit> PresetSearch::Find(std::string_view query) const {
  std::vector<std::string> words;
  const std::string folded = FoldForSearch(query);
  for (std::size_t i = 0; i < folded.size();) {
    // For the last word find_first_of gives npos, which min turns into the end of the text. In a
    // run of blanks end equals i, and no empty word is stored.
    const std::size_t end = std::min(folded.find_first_of(" \t", i), folded.size());
    if (end > i) words.push_back(folded.substr(i, end - i));
    i = end + 1;
  }
  std::vector<Hit> hits;
  for (const Series& s : series_) {
    // Words the maker's names hold need not be in the model's.
    std::vector<const std::string*> rest;
    for (const std::string& w : words) {
      if (s.keys.find(w) == std::string::npos) rest.push_back(&w);
    }
    Hit hit{s.position, {}};
    for (std::size_t m = 0; m < s.models.size(); ++m) {
      // all_of is true for an empty rest, so "epson" alone gives all the maker's models, and an
      // empty query gives every model of every series.
      const bool all = std::all_of(rest.begin(), rest.end(),
                                   [&](const std::string* w) { return s.models[m].find(*w) != std::string::npos; });
      if (all) hit.models.push_back(static_cast<int>(m));
    }
    if (!hit.models.empty()) hits.push_back(std::move(hit));
  }
  return hits;
}

// Reports the first problem met, in the order of the checks, or nothing when the name passes them
// all.
std::optional<NameCheck> WindowsNameProblem(const std::string& name) {
  if (name.empty() || TrimBlanks(name).empty()) return NameCheck{NameProblem::Empty, {}};
  for (const char c : name) {
    // Where char is signed, the bytes of a Chinese name are negative; without the cast they would
    // count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      return NameCheck{NameProblem::BadCharacter, std::string(1, c)};
    }
  }
  if (name.back() == '.' || name.back() == ' ') return NameCheck{NameProblem::TrailingDotOrSpace, {}};
  // The size is in UTF-8 bytes, so at three bytes each 66 Chinese characters fit and 67 do not.
  if (name.size() > 200) return NameCheck{NameProblem::TooLong, {}};
  // The device names are the file-name rules' own (also with an extension or blanks before it).
  if (const auto f = FileNameFailureOn(name, FileAccess::Write, true); f && f->kind == FileFailureKind::ReservedName) {
    // Cuts the name down to the device part for the message: "CON .txt" gives "CON".
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    return NameCheck{NameProblem::Reserved, base};
  }
  return std::nullopt;
}

// Builds the whole content in memory, writes it to a temporary file and moves that into place.
// maker and model go into the path as they stand, so the caller has to check them first, and
// libraryDir must end in a separator. *reason is set only for Failed.
SavePresetResult SaveUserPreset(const std::string& libraryDir, const std::string& maker, const std::string& model,
                                const CodeSet& codes, bool replace, std::string* reason) {
  const auto fail = [&](const std::string& why) {
    if (reason) *reason = why;
    return SavePresetResult::Failed;
  };
  const std::string folder = libraryDir + maker;
  const std::string path = folder + "/" + model + ".ini";
  std::error_code ec;
  const fs::path target = platform::PathFromUtf8(path);
  const bool exists = fs::exists(target, ec);
  // Returned before anything is created, so the caller can ask the user and call again with
  // replace.
  if (exists && !replace) return SavePresetResult::Exists;
  if (exists && fs::is_directory(target, ec)) return fail(std::make_error_code(std::errc::is_a_directory).message());
  // A folder that is already there is no error, so ec is set only when the folder cannot be had.
  fs::create_directories(platform::PathFromUtf8(folder), ec);
  if (ec) return fail(ec.message());

  std::vector<std::pair<std::string, std::string>> values{
      {"Open", codes.open}, {"Close", codes.close}, {"Video", codes.video}, {"Rgb", codes.rgb},
      {"BaudRate", codes.baudRate}};
  // A parity the main window does not name has no digit: the model then names none.
  if (const auto digit = ParityToIniDigit(codes.parity)) values.emplace_back("Parity", *digit);
  // Done before the temporary file is made, so a value that cannot be kept leaves no such file
  // behind.
  const auto body = IniFile::NewFileBytes(kSectionOption, values);
  if (!body) return fail("a code or the baud rate holds a character the file cannot keep");
  // Year, month and day take ten characters and a null. Without a local time the date stays empty.
  char date[16] = "";
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  if (const std::tm* t = std::localtime(&now)) std::strftime(date, sizeof date, "%Y-%m-%d", t);
  // Names a GBK file cannot hold stay out of its comment; the file and folder still carry them.
  const std::string named = Utf8ToGbk(maker + " " + model) ? maker + " " + model + ": " : "";
  // The result can be dereferenced unchecked: named is empty or has just been converted without
  // loss, and the rest is ASCII, which GBK contains.
  const std::string comment = *Utf8ToGbk("; " + named + "saved from the main window of ccu-config, " + date + "\r\n");
  const std::string bytes = comment + *body;

  // Written beside the target and moved over it, so a failed write leaves the old preset whole.
  const std::string temp = folder + "/." + model + ".ini.new";
  // WriteNewFile does not take a name that exists, so a leftover of an earlier save has to go
  // first. Should the removal fail, the write below reports it.
  fs::remove(platform::PathFromUtf8(temp), ec);
  switch (platform::WriteNewFile(temp, bytes, nullptr)) {
    case platform::CreateOutcome::Created:
      break;
    case platform::CreateOutcome::Refused:
      return fail(std::make_error_code(std::errc::permission_denied).message());
    // Covers Failed and also Exists, when the old temporary file could not be removed.
    default:
      return fail(std::make_error_code(std::errc::io_error).message());
  }
  if (!platform::MoveIntoPlace(temp, path, exists)) {
    fs::remove(platform::PathFromUtf8(temp), ec);
    return fail(std::make_error_code(std::errc::io_error).message());
  }
  return SavePresetResult::Saved;
}

namespace {

std::string ParityWord(const std::optional<std::string>& digit) {
  if (!digit) return "";
  // Blanks around the digit do not matter: " 2 " is "even". A missing or unknown digit gives an
  // empty word.
  const std::string_view d = TrimBlanks(*digit);
  return d == "0" ? "none" : d == "1" ? "odd" : d == "2" ? "even" : "";
}

}  // namespace

// Places the user's library next to the Config.ini in use: beside the program if that can be
// written, otherwise in the user's own config folder.
std::string UserLibraryFor(const std::string& exeDir, const std::string& userConfigDir) {
  const std::string beside = ConfigIniPath(exeDir);
  std::error_code ec;
  const bool there = fs::exists(platform::PathFromUtf8(beside), ec);
  // Either condition is enough: a writable Config.ini counts even in a folder that takes no new
  // files, and such a folder counts even before a Config.ini exists.
  if ((there && !platform::IsReadOnlyFile(beside)) || FolderTakesNewFiles(exeDir)) return UserLibraryDir(beside);
  return UserLibraryDir(ConfigIniPath(userConfigDir));
}

// Lists the user's presets before the shipped ones. A model in both libraries appears twice, told
// apart by user. Each file is opened for its notes, so the time grows with the number of models.
std::vector<PresetListing> ListAllPresets(const std::string& exeDir, const std::string& userLibraryDir) {
  std::vector<PresetListing> all;
  const auto add = [&](const std::string& library, bool user) {
    for (const std::string& series : ListSeriesIn(library)) {
      for (const std::string& model : ListModelsIn(library, series)) {
        PresetListing p;
        p.maker = series;
        p.model = ModelStem(model);
        p.user = user;
        p.path = library + series + "/" + model;
        const ModelNotes notes = ReadModelNotes(p.path);
        p.baudRate = notes.baudRate.value_or("");
        p.parity = ParityWord(notes.parity);
        if (!notes.comments.empty()) p.source = notes.comments.front();
        all.push_back(std::move(p));
      }
    }
  };
  if (!userLibraryDir.empty()) add(userLibraryDir, true);
  add(ShippedLibraryDir(exeDir), false);
  return all;
}

// Looks for "maker/model" and gives the path of the first match; the maker may be typed under its
// other name, and a backslash serves too. Without a match, path stays unset and nearest holds up
// to three suggestions.
PresetLookup ResolvePreset(const std::string& exeDir, const std::string& userLibraryDir, const std::string& name) {
  PresetLookup found;
  const std::size_t slash = name.find_first_of("/\\");
  // Without a slash, npos makes substr take the whole name, so maker then holds what was typed and
  // model is empty.
  const std::string maker = FoldForSearch(TrimBlanks(name.substr(0, slash)));
  const std::string model =
      slash == std::string::npos ? "" : FoldForSearch(ModelStem(std::string(TrimBlanks(name.substr(slash + 1)))));
  std::vector<std::pair<std::size_t, std::string>> near;
  std::vector<std::string> libraries;
  if (!userLibraryDir.empty()) libraries.push_back(userLibraryDir);
  libraries.push_back(ShippedLibraryDir(exeDir));
  // The user's library comes first, so its preset wins over a shipped one of the same name.
  for (const std::string& library : libraries) {
    for (const std::string& series : ListSeriesIn(library)) {
      const std::string s = FoldForSearch(series);
      const auto others = MakerOtherNames(series);
      const bool makerMatches =
          s == maker || std::any_of(others.begin(), others.end(), [&](std::string_view o) { return FoldForSearch(o) == maker; });
      for (const std::string& file : ListModelsIn(library, series)) {
        const std::string m = FoldForSearch(ModelStem(file));
        if (makerMatches && m == model) {
          found.path = library + series + "/" + file;
          found.nearest.clear();
          return found;
        }
        // Nearest by spelling, the maker's counting double; a model that holds what was typed is as
        // near as can be. A name without a maker is a model of any maker.
        const std::size_t makerDistance = makerMatches || slash == std::string::npos ? 0 : EditDistance(maker, s);
        const std::string& typed = slash == std::string::npos ? maker : model;
        // A single byte would be found in very many names and put them all at distance 0, hence
        // the minimum of two.
        const std::size_t modelDistance =
            typed.size() >= 2 && m.find(typed) != std::string::npos ? 0 : EditDistance(typed, m);
        // A maker distance of 1 and a model distance of 2 give 2 * 1 + 2 = 4; the right maker with
        // a model distance of 3 ranks ahead of that.
        near.emplace_back(2 * makerDistance + modelDistance, series + "/" + ModelStem(file));
      }
    }
  }
  // Stable, so among equal distances the user's presets stay ahead and each library keeps its
  // listing order.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < near.size() && found.nearest.size() < 3; ++i) {
    // A model in both libraries is in near twice. Skipping the second leaves its place to the next
    // different name.
    if (std::find(found.nearest.begin(), found.nearest.end(), near[i].second) == found.nearest.end()) {
      found.nearest.push_back(near[i].second);
    }
  }
  return found;
}

}  // namespace ccu
