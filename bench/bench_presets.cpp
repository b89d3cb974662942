// The preset library at a size no real one reaches: 100 series of 200 models each, generated beside
// the executable. Listing it (ListSeries, ListModels), switching series in the preset dialog,
// which lists the new series' models into its model list, and a keystroke in its search box, which
// filters both lists. Run on Qt's offscreen platform.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "config/preset_library.h"
#include "app/projecter_set.h"

namespace ccu::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kSeries = 100;
constexpr int kModels = 200;
constexpr double kListingTargetMs = 50.0;
constexpr double kSwitchTargetMs = 20.0;
constexpr double kKeystrokeTargetMs = 16.0;  // one frame at 60 Hz: the list follows the typing

// Zero-padding to three digits makes alphabetical order equal numeric order up to 999:
// Name("Model", 7) gives "Model-007".
std::string Name(const char* prefix, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s-%03d", prefix, i);
  return buf;
}

// Writes one folder per series with one .ini file per model, and gives up at the first folder or
// file that fails, leaving what was already written in place.
bool MakeLibrary(const fs::path& exeDir) {
  const fs::path lib = exeDir / "Prj232Code";
  for (int s = 0; s < kSeries; ++s) {
    const fs::path series = lib / Name("Series", s);
    std::error_code ec;
    fs::create_directories(series, ec);
    if (ec) return false;
    for (int m = 0; m < kModels; ++m) {
      std::ofstream out(series / (Name("Model", m) + ".ini"), std::ios::binary);
      out << "; generated model\r\n[Option]\r\nOpen=50 57 52 20 4F 4E 0D\r\nClose=50 57 52 20 4F 46 46 0D\r\n"
             "Video=53 4F 55 52 43 45 20 34 31 0D\r\nRgb=53 4F 55 52 43 45 20 31 31 0D\r\nBaudRate=9600\r\n"
             "Parity=0\r\n";
      if (!out) return false;
    }
  }
  return true;
}

// The listing as it was before: every entry's attribute word asked of the file system (a look at
// each file), then sorted; kept here to measure the two side by side.
std::size_t ListEveryEntryExamined(const std::string& exeDir) {
  std::size_t total = 0;
  for (const auto& series : ccu::ListSeries(exeDir)) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(exeDir + "Prj232Code/" + series)) {
      const std::string name = e.path().filename().string();
      if ((ccu::AttributeWord(e.path()) & ~0x1FFu) == 0 && name.size() > 4) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), ccu::ListingOrderLess);
    total += names.size();
  }
  return total;
}

class NoTarget final : public PresetTarget {
 public:
  void ApplyPreset(const PresetFields&, const std::optional<std::string>&) override {}
  CodeSet CurrentCodes() const override { return {}; }
};

class NoSink final : public NoticeSink {
 public:
  void Show(const Notice&) override {}
};

}  // namespace
}  // namespace ccu::bench

int main(int argc, char** argv) {
  using namespace ccu::bench;
  QApplication app(argc, argv);
  const int runs = RunsFromEnv(11);
  const std::string n = "median of " + std::to_string(runs);

  std::string pattern = QCoreApplication::applicationDirPath().toStdString() + "/bench-presets-XXXXXX";
  if (!mkdtemp(pattern.data()) || !MakeLibrary(pattern)) {
    Failed("presets/*", "cannot generate the library");
    return 1;
  }
  const std::string exeDir = pattern + "/";

  // Listing, with the functions the dialog uses.
  std::vector<double> seriesMs, modelsMs, wholeMs, examinedMs;
  bool complete = true;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    const auto series = ccu::ListSeries(exeDir);
    seriesMs.push_back(MillisSince(t0));
    complete = complete && series.size() == kSeries;

    t0 = Clock::now();
    const auto models = ccu::ListModels(exeDir, series.empty() ? "" : series[r % series.size()]);
    modelsMs.push_back(MillisSince(t0));
    complete = complete && models.size() == kModels;

    t0 = Clock::now();
    std::size_t total = 0;
    for (const auto& s : ccu::ListSeries(exeDir)) total += ccu::ListModels(exeDir, s).size();
    wholeMs.push_back(MillisSince(t0));
    complete = complete && total == static_cast<std::size_t>(kSeries) * kModels;

    t0 = Clock::now();
    complete = complete && ListEveryEntryExamined(exeDir) == static_cast<std::size_t>(kSeries) * kModels;
    examinedMs.push_back(MillisSince(t0));
  }
  if (!complete) Failed("presets/listing", "the listing did not find every series and model");
  Report("presets/list_whole_library [ms]", Median(wholeMs), "ms", kListingTargetMs,
         n + "; ListSeries + ListModels of all 100 series (20000 models)");
  Info("presets/list_whole_library_examining_each [ms]", Median(examinedMs), "ms",
       n + "; the same with every entry looked at, as the listing did before (ratio " +
           std::to_string(Median(examinedMs) / std::max(Median(wholeMs), 1e-6)).substr(0, 4) + "x)");
  Report("presets/list_series [ms]", Median(seriesMs), "ms", kListingTargetMs, n + "; ListSeries, 100 series");
  Report("presets/list_models_one_series [ms]", Median(modelsMs), "ms", kListingTargetMs,
         n + "; ListModels, 200 models");

  // The dialog: created as at start-up, shown, then series switched as a user clicks them.
  NoTarget target;
  NoSink sink;
  std::vector<double> constructMs;
  for (int r = 0; r < std::max(3, runs / 3); ++r) {
    const auto t = Clock::now();
    TProjecterSet probe(exeDir, target, sink);
    constructMs.push_back(MillisSince(t));
  }
  auto t0 = Clock::now();
  TProjecterSet dialog(exeDir, target, sink);
  dialog.show();
  QApplication::processEvents();
  auto* seriesList = dialog.findChild<QListWidget*>("ListBoxPrjSeries");
  auto* modelList = dialog.findChild<QListWidget*>("ListBoxPrjModel");
  if (!seriesList || !modelList || seriesList->count() != kSeries) {
    Failed("presets/dialog", "the dialog did not list the library");
  } else {
    std::vector<double> switchMs, paintedMs;
    bool listed = true;
    for (int r = 0; r < runs; ++r) {
      const int row = (r * 37 + 11) % kSeries;  // never the one selected before
      t0 = Clock::now();
      seriesList->setCurrentRow(row);  // a selection change, as a click or an arrow key makes it
      switchMs.push_back(MillisSince(t0));
      dialog.repaint();
      QApplication::processEvents();
      paintedMs.push_back(MillisSince(t0));
      listed = listed && modelList->count() == kModels;
    }
    if (!listed) Failed("presets/dialog_switch", "a switch did not list the series' models");
    Report("presets/dialog_series_switch [ms]", Median(switchMs), "ms", kSwitchTargetMs,
           n + "; selection change, ListBoxPrjSeriesClick lists 200 models");
    Info("presets/dialog_series_switch_painted [ms]", Median(paintedMs), "ms", n + "; the same and the repaint");
    Info("presets/dialog_construction [ms]", Median(constructMs), "ms",
         "median of " + std::to_string(constructMs.size()) + "; lists 100 series, reads Config.ini");

    // Typing into the search box, one character at a time, as an installer looks for a model: each
    // keystroke filters the series list over all 20000 models and the selected series' models.
    auto* search = dialog.findChild<QLineEdit*>("EditPrjSearch");
    const QStringList queries{QStringLiteral("model-12"), QStringLiteral("series-07 model-1"), QStringLiteral("SERIES-099"),
                              QStringLiteral("odel-19"), QStringLiteral("zzz")};
    std::vector<double> firstMs, keyMs, indexMs;
    bool filtered = true;
    for (int r = 0; r < runs && search; ++r) {
      dialog.hide();  // the library is indexed anew once a showing is on screen
      t0 = Clock::now();
      dialog.show();
      QApplication::processEvents();
      indexMs.push_back(MillisSince(t0));
      for (const QString& query : queries) {
        search->clear();
        for (int i = 0; i < query.size(); ++i) {
          t0 = Clock::now();
          search->insert(query.mid(i, 1));
          (firstMs.size() == static_cast<std::size_t>(r) ? firstMs : keyMs).push_back(MillisSince(t0));
        }
        int shown = 0;
        for (int row = 0; row < seriesList->count(); ++row) shown += seriesList->isRowHidden(row) ? 0 : 1;
        if (query == QStringLiteral("SERIES-099")) filtered = filtered && shown == 1;
        if (query == QStringLiteral("zzz")) filtered = filtered && shown == 0 && modelList->count() == 0;
      }
    }
    if (!search || !filtered) {
      Failed("presets/dialog_search_keystroke", "the search did not filter the lists");
    } else {
      Report("presets/dialog_search_keystroke [ms]", Median(keyMs), "ms", kKeystrokeTargetMs,
             "median of " + std::to_string(keyMs.size()) + " keystrokes; filters 100 series over 20000 models");
      Info("presets/dialog_search_first_keystroke [ms]", Median(firstMs), "ms",
           "median of " + std::to_string(firstMs.size()) + "; the first of a showing");
      Info("presets/dialog_show_and_index [ms]", Median(indexMs), "ms",
           "median of " + std::to_string(indexMs.size()) + "; show, then the 20000 models indexed before typing");
    }
  }
  dialog.hide();

  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return 0;
}
