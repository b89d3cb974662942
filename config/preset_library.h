// The projector preset library: folder Prj232Code beside the executable, one sub-folder per
// series, one INI file per model. Listing and the dialog's values, without any window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_ini.h"
#include "config/platform/file_attributes.h"

namespace ccu {

// The word a Windows folder search reports for this entry (see config/platform/file_attributes.h).
std::uint32_t AttributeWord(const std::filesystem::path& entry);

// The order in which an NTFS folder lists its entries: names compared as UTF-16 code units after
// upper-casing, so letter case does not count. Names that differ only in case (possible here,
// not on Windows) follow in byte order, so a folder lists the same at every start.
bool ListingOrderLess(const std::string& a, const std::string& b);

// Series names of the library in exeDir + "Prj232Code", in listing order.
std::vector<std::string> ListSeries(const std::string& exeDir);
// Model names (".ini" included) of one series, in listing order.
std::vector<std::string> ListModels(const std::string& exeDir, const std::string& series);
std::string ModelPath(const std::string& exeDir, const std::string& series, const std::string& model);

// The same over any library folder (ending in '/'): the shipped one is exeDir + "Prj232Code/", the
// user's own is UserLibraryDir. Both hold series folders of model files in one format.
std::string ShippedLibraryDir(const std::string& exeDir);
// "UserPrj232Code/" beside the Config.ini in use: the shipped library may be read-only, and a
// user's presets go wherever that user's settings go.
std::string UserLibraryDir(const std::string& configPath);
std::vector<std::string> ListSeriesIn(const std::string& libraryDir);
std::vector<std::string> ListModelsIn(const std::string& libraryDir, const std::string& series);

// A maker's name in the other language ("爱普生" for Epson), so that a search finds it by either.
// Empty for a maker without one.
std::vector<std::string_view> MakerOtherNames(std::string_view maker);

// A model name as shown and typed: the file name without its ".ini" (any letter case).
std::string ModelStem(const std::string& modelFile);

// What a model file says of itself beyond its six values: the comment lines (";" or "#") before its
// first section, in UTF-8 without the comment mark, and the link as written (nothing for a key the
// file leaves out).
struct ModelNotes {
  std::vector<std::string> comments;
  std::optional<std::string> baudRate;
  std::optional<std::string> parity;  // the digit (or whatever text) the file holds
};
ModelNotes ReadModelNotes(const std::string& modelPath);

// Search over the listed library: every word of the query (blank-separated, any letter case) must
// be found in the maker's name, one of its other names or the model's name.
class PresetSearch {
 public:
  // One series (a maker folder) at its list position, with its models in list order.
  void AddSeries(int position, const std::string& maker, const std::vector<std::string>& models);
  struct Hit {
    int series;                // list position
    std::vector<int> models;   // positions in that series' model list
  };
  // The series with at least one matching model, in list order. An empty query matches all.
  std::vector<Hit> Find(std::string_view query) const;
  std::size_t ModelCount() const;

 private:
  struct Series {
    int position;
    std::string keys;  // folded maker names, '\n'-separated
    std::vector<std::string> models;  // folded model names
  };
  std::vector<Series> series_;
};

// Lower-case ASCII letters (and full-width ones), for matching; everything else as it is.
std::string FoldForSearch(std::string_view text);

// Why Windows would refuse name as a file or folder name; nothing when it takes it.
enum class NameProblem {
  Empty,
  Reserved,       // CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, also with an extension
  BadCharacter,   // < > : " / \ | ? * or a control character
  TrailingDotOrSpace,
  TooLong,        // over 200 bytes: the whole path must stay within what Windows tools take
};
struct NameCheck {
  NameProblem problem;
  std::string detail;  // the reserved name or the character at fault
};
std::optional<NameCheck> WindowsNameProblem(const std::string& name);

// A user's preset: the main window's code set saved as model file libraryDir/maker/model.ini,
// in the shipped files' format (GBK, section Option, parity as its digit).
enum class SavePresetResult { Saved, Exists, Failed };
// Exists (nothing written) when the file is there and replace is false. Failed with *reason.
SavePresetResult SaveUserPreset(const std::string& libraryDir, const std::string& maker, const std::string& model,
                                const CodeSet& codes, bool replace, std::string* reason);

// A preset named "MAKER/MODEL" on a command line or in a manifest, looked up in the user's library
// first, then the shipped one; maker and model in any letter case, ".ini" optional.
struct PresetLookup {
  std::string path;                  // the model file; empty when not found
  std::vector<std::string> nearest;  // when not found: up to 3 "Maker/Model" names nearest to it
};
PresetLookup ResolvePreset(const std::string& exeDir, const std::string& userLibraryDir, const std::string& name);

// The user's library of the Config.ini that ccu-config uses (beside the executable while that can
// be written, else in userConfigDir, as ChooseConfigIni decides), found without creating anything.
std::string UserLibraryFor(const std::string& exeDir, const std::string& userConfigDir);

// A manifest's codes cell names a preset with this prefix ("preset:NEC/P474W"), a file without it.
inline constexpr std::string_view kPresetCellPrefix = "preset:";

// Every preset of both libraries for a listing: maker, model, link and source.
struct PresetListing {
  std::string maker, model;  // model without ".ini"
  bool user = false;         // from the user's own library
  std::string baudRate;      // as the file has it, "" when left out
  std::string parity;        // "none", "odd", "even", or "" when left out or not a digit
  std::string source;        // the first comment line
  std::string path;
};
std::vector<PresetListing> ListAllPresets(const std::string& exeDir, const std::string& userLibraryDir);

}  // namespace ccu
