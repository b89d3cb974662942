/*
 * Turns the bar-separated filter form into Qt's and runs Qt's static file dialogs with it.
 * QtFileFilter splits the text into pairs of description and patterns, translates each description
 * and rebuilds the pair as "description (patterns)". The dialogs' result passes through Chosen,
 * where the empty path of a cancelled dialog becomes nullopt.
 */
#include "app/file_chooser.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <vector>

namespace {

// Keeps empty parts: "a||b" gives "a", "" and "b", so descriptions and patterns stay in step.
std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type from = 0;
  while (true) {
    const auto bar = text.find('|', from);
    parts.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return parts;
}

// Removes spaces only, and returns an empty string for text made of nothing else.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The descriptions of the filters the windows pass, shown in the user's language.
[[maybe_unused]] const char* const kFilterDescriptions[] = {QT_TRANSLATE_NOOP("QtFileChooser", "Text files"),
                                                            QT_TRANSLATE_NOOP("QtFileChooser", "All files"),
                                                            QT_TRANSLATE_NOOP("QtFileChooser", "映像文件")};

std::optional<std::string> Chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

std::string QtFileFilter(const std::string& filter) {
  const auto parts = SplitBars(filter);
  std::string out;
  // Takes the parts in pairs; a trailing description with no pattern entry is left out.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string description = parts[i];
    // The description's own "(*.ini)" is only text; the pattern entry decides.
    if (const auto open = description.rfind('('); open != std::string::npos && description.back() == ')') {
      description = Trimmed(description.substr(0, open));
    }
    // The lookup uses the bare description, "Text files" rather than "Text files (*.ini)", to
    // match the strings marked above; one without a translation comes back unchanged.
    description = QCoreApplication::translate("QtFileChooser", description.c_str()).toStdString();
    std::string patterns;
    // Patterns are separated by ';' in the source form, by ' ' in Qt's.
    std::string::size_type from = 0;
    const std::string& source = parts[i + 1];
    // "*.bmp;*.bin" yields *.bmp, then *.bin, after which from is past the end. A trailing ';'
    // gives one more, empty pattern, which is skipped below.
    while (from <= source.size()) {
      auto semi = source.find(';', from);
      if (semi == std::string::npos) semi = source.size();
      std::string pattern = Trimmed(source.substr(from, semi - from));
      if (pattern == "*.*") pattern.resize(1);  // "*": every file, with or without a dot
      if (!pattern.empty()) {
        if (!patterns.empty()) patterns += ' ';
        patterns += pattern;
      }
      from = semi + 1;
    }
    if (!out.empty()) out += ";;";
    out += description + " (" + patterns + ")";
  }
  return out;
}

std::optional<std::string> QtFileChooser::ChooseOpenFile(const std::string& filter, const std::string& dir) {
  return Chosen(QFileDialog::getOpenFileName(parent_, QString(), QString::fromStdString(dir),
                                             QString::fromStdString(QtFileFilter(filter))));
}

// The caller gets a path that may name an existing file without the user having been asked.
std::optional<std::string> QtFileChooser::ChooseSaveFile(const std::string& filter) {
  return Chosen(QFileDialog::getSaveFileName(parent_, QString(), QString(),
                                             QString::fromStdString(QtFileFilter(filter)), nullptr,
                                             QFileDialog::DontConfirmOverwrite));
}

std::optional<std::string> QtFileChooser::ChooseSaveFileIn(const std::string& filter, const std::string& dir) {
  // Unlike the export, an image file that exists is replaced only after Qt's own question.
  return Chosen(QFileDialog::getSaveFileName(parent_, QString(), QString::fromStdString(dir),
                                             QString::fromStdString(QtFileFilter(filter))));
}
