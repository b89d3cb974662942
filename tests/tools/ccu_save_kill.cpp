// The settings save and the image export, run over and over on one large file until the program is
// killed, and the check a fresh start makes afterwards: the file holds one whole save, the last
// one or the one before. Driven by kill_during_save.sh, on Linux and as a Windows program under Wine.
//
//   ccu-save-kill save FILE BYTES     saves generation 1, 2, 3 ... of FILE (about BYTES long) through
//                                     the INI writer, printing "saved N" after each
//   ccu-save-kill export FILE BYTES   the same through the image export (64 values)
//   ccu-save-kill check-save FILE BYTES | check-export FILE BYTES
//                                     reads FILE as the next start would; prints "generation N" and
//                                     exits 0 when it is whole, 1 when not
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/backup_store.h"
#include "config/ini_file.h"
#ifdef _WIN32
#include "config/platform/wide_text_windows.h"
#endif

namespace {

constexpr std::size_t kValues = 64;

// A value of generation gen that no other generation has, and whose every byte tells it.
std::string Body(unsigned long gen, std::size_t index, std::size_t bytes) {
  char unit[32];
  std::snprintf(unit, sizeof unit, "%08lX%04zX", gen, index);
  std::string body;
  body.reserve(bytes + sizeof unit);
  while (body.size() < bytes) body += unit;
  body.resize(bytes);
  return body;
}

std::vector<std::string> ExportValues(unsigned long gen, std::size_t bytes) {
  std::vector<std::string> values;
  for (std::size_t i = 0; i < kValues; ++i) values.push_back(Body(gen, i, bytes / kValues));
  return values;
}

int Loop(bool save, const std::string& file, std::size_t bytes) {
  for (unsigned long gen = 1;; ++gen) {
    if (save) {
      ccu::IniFile(file).WriteStrings("Kill", {{"Gen", std::to_string(gen)}, {"Body", Body(gen, 0, bytes)}});
    } else if (ccu::SaveImageFile(file, ExportValues(gen, bytes))) {
      std::fprintf(stderr, "export %lu failed\n", gen);
      return 1;
    }
    std::printf("saved %lu\n", gen);
    std::fflush(stdout);
  }
}

int Check(bool save, const std::string& file, std::size_t bytes) {
  ccu::FileFailure failure;
  if (save) {
    const auto values = ccu::IniFile(file).ReadStrings("Kill", {"Gen", "Body"}, "", &failure);
    const unsigned long gen = std::strtoul(values[0].c_str(), nullptr, 10);
    if (gen == 0 || values[1] != Body(gen, 0, bytes)) {
      std::printf("not a whole save: Gen=\"%s\", %zu bytes of Body %s\n", values[0].c_str(), values[1].size(),
                  failure.systemText.c_str());
      return 1;
    }
    std::printf("generation %lu\n", gen);
    return 0;
  }
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < kValues; ++i) keys.push_back(std::to_string(i));
  const auto values = ccu::IniFile(file).ReadStrings("McuData", keys, "", &failure);
  const unsigned long gen = values[0].size() >= 8 ? std::strtoul(values[0].substr(0, 8).c_str(), nullptr, 16) : 0;
  if (gen == 0 || values != ExportValues(gen, bytes)) {
    std::printf("not a whole export: first value %zu bytes %s\n", values[0].size(), failure.systemText.c_str());
    return 1;
  }
  std::printf("generation %lu\n", gen);
  return 0;
}

}  // namespace

// The arguments in UTF-8: on Windows argv is in the ANSI code page, which has no Chinese.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argv;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(ccu::platform::Narrow(wide[i]));
  LocalFree(wide);
  (void)argc;
  return args;
#else
  return std::vector<std::string>(argv, argv + argc);
#endif
}

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: ccu-save-kill save|export|check-save|check-export FILE BYTES\n");
    return 2;
  }
  const std::string &mode = args[1], &file = args[2];
  const std::size_t bytes = std::strtoull(args[3].c_str(), nullptr, 10);
  if (mode == "save" || mode == "export") return Loop(mode == "save", file, bytes);
  if (mode == "check-save" || mode == "check-export") return Check(mode == "check-save", file, bytes);
  std::fprintf(stderr, "ccu-save-kill: no mode %s\n", mode.c_str());
  return 2;
}
