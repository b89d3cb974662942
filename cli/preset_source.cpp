/*
 * Resolves preset names to model files and lists the presets, both over the library found from the
 * executable's folder and the user's library. CodesFileOfCell passes a plain file through and
 * hands a prefixed cell to PresetFile, which answers with a path, or with an empty string and a
 * message. RunPresets writes the listing either as lines or into a JSON report, not both.
 */
#include "cli/preset_source.h"

#include <QJsonArray>
#include <QStandardPaths>

#include "cli/cli_args.h"
#include "cli/cli_texts.h"
#include "cli/console_out.h"
#include "config/app_paths.h"
#include "config/preset_library.h"

namespace ccu::cli {
namespace {

// Where ccu-config keeps the user's presets: its own settings folder, not ccu-cli's.
std::string UserLibrary() {
  // Qt's generic location carries no application name, so the folder of ccu-config is appended
  // here by hand.
  const std::string userDir =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() + "/ccu-config/";
  return UserLibraryFor(ExecutableDir(), userDir);
}

}  // namespace

std::string PresetFile(const std::string& name, std::string* error) {
  const PresetLookup found = ResolvePreset(ExecutableDir(), UserLibrary(), name);
  if (!found.path.empty()) return found.path;
  // A caller may pass null for error; the empty path returned below is then its one sign of
  // failure.
  if (error) {
    *error = Text(TextId::UnknownPreset, {.name = name});
    if (!found.nearest.empty()) {
      std::string list;
      for (const std::string& n : found.nearest) list += (list.empty() ? "" : ", ") + n;
      *error += Text(TextId::NearestPresets, {.name = list});
    }
  }
  return {};
}

std::string CodesFileOfCell(const std::string& cell, std::string* error) {
  // Without the prefix the cell comes back unchanged, with error untouched and no look at whether
  // the file exists.
  if (!cell.starts_with(kPresetCellPrefix)) return cell;
  return PresetFile(cell.substr(kPresetCellPrefix.size()), error);
}

int RunPresets(std::FILE* out, QJsonObject* report) {
  QJsonArray presets;
  for (const PresetListing& p : ListAllPresets(ExecutableDir(), UserLibrary())) {
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    presets.append(QJsonObject{{"maker", q(p.maker)},
                               {"model", q(p.model)},
                               {"user", p.user},
                               {"baud_rate", q(p.baudRate)},
                               {"parity", q(p.parity)},
                               {"source", q(p.source)},
                               {"file", q(p.path)}});
    // With a report the loop just collects; printing too would mix lines into the JSON output.
    if (report) continue;
    // A dash stands in for an empty baud rate or parity, so the link column keeps its two parts.
    const std::string link = (p.baudRate.empty() ? "-" : p.baudRate) + " " + (p.parity.empty() ? "-" : p.parity);
    PrintLine(out, p.maker + "/" + p.model + "\t" + link + "\t" + (p.user ? "user" : "shipped") + "\t" + p.source);
  }
  // The whole object is replaced, so anything the caller had put in report is lost.
  if (report) *report = QJsonObject{{"ok", true}, {"operation", "presets"}, {"outcome", "done"}, {"presets", presets}, {"notices", QJsonArray{}}};
  return kExitDone;
}

}  // namespace ccu::cli
