// Config.ini writes: one key (IniFile::WriteString) and the whole 64-chunk memory image
// (WriteStrings) on a realistic file, each a full atomic replacement with its flushes. Measured
// beside the executable (the file system Config.ini lives on) and, where there is one, on tmpfs,
// where a flush costs nothing: the difference is what the flushes cost. The raw flushes of a file
// of the same size are measured alongside to show where the time goes.
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "config/config_ini.h"
#include "config/ini_file.h"
#include "ops/mcu_image.h"

namespace ccu::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kKeyWriteTargetMs = 20.0;
constexpr long kTmpfsMagic = 0x01021994;

std::vector<std::pair<std::string, std::string>> Image(int seed) {
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < kChunkCount; ++i) {
    ChunkData d;
    for (std::size_t k = 0; k < d.size(); ++k) d[k] = static_cast<std::uint8_t>(i * 31 + k * 7 + seed);
    values.emplace_back(std::to_string(i), ChunkToText(d));
  }
  return values;
}

// What a Config.ini holds after a while in use: every section the tool writes, a full image.
void WriteRealisticConfig(const std::string& path) {
  IniFile ini(path);
  ini.WriteString("Opt", "Caption", "中控");
  ini.WriteStrings("COM", {{"COM", "ttyUSB0"}, {"BaudRate", "9600"}, {"Parity", "无校验"},
                           {"PreFile", "/home/teacher/projectors/EMP-54.ini"}});
  ini.WriteStrings("Option", {{"Open", "50 57 52 20 4F 4E 0D"}, {"Close", "50 57 52 20 4F 46 46 0D"},
                              {"Video", "53 4F 55 52 43 45 20 34 31 0D"}, {"Rgb", "53 4F 55 52 43 45 20 31 31 0D"},
                              {"BaudRate", "9600"}, {"Parity", "无校验"}});
  ini.WriteStrings("McuData", Image(0));
  ini.WriteStrings("SendToPrj", {{"Open", "50 57 52 20 4F 4E 0D"}, {"Close", "50 57 52 20 4F 46 46 0D"},
                                 {"Video", "53 4F 55 52 43 45 20 34 31 0D"},
                                 {"Rgb", "53 4F 55 52 43 45 20 31 31 0D"}, {"BaudRate", "9600"},
                                 {"Parity", "None(无)"}});
  ini.WriteStrings("SelPrjType", {{"Series", "0"}, {"Model", "1"}});
}

std::vector<double> Times(int runs, const std::function<void(int)>& f) {
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    f(r);
    ms.push_back(MillisSince(t0));
  }
  return ms;
}

// The two flushes of an atomic replacement, by themselves, on a file of the given size.
void RawFlushes(const std::string& dir, std::size_t size, int runs, double& fileMs, double& dirMs) {
  const std::string bytes(size, 'x');
  std::vector<double> f, d;
  for (int r = 0; r < runs; ++r) {
    const std::string temp = dir + "/raw.tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] ssize_t n = write(fd, bytes.data(), bytes.size());
    auto t0 = Clock::now();
    fsync(fd);
    f.push_back(MillisSince(t0));
    close(fd);
    rename(temp.c_str(), (dir + "/raw.ini").c_str());
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    t0 = Clock::now();
    fsync(dfd);
    d.push_back(MillisSince(t0));
    close(dfd);
  }
  fileMs = Median(f);
  dirMs = Median(d);
}

void Measure(const std::string& dir, const std::string& where, bool withTarget, int runs) {
  const std::string path = dir + "/Config.ini";
  WriteRealisticConfig(path);
  const auto size = fs::file_size(path);
  IniFile ini(path);
  const std::string n = "median of " + std::to_string(runs) + "; " + std::to_string(size) + "-byte file";

  // Values alternate, so that no write finds the file already as asked (that one is skipped).
  const auto key = Times(runs, [&](int r) { ini.WriteString("Option", "Open", r % 2 ? "50 57 52 20 4F 4E 0D" : "50 57 52 0D"); });
  if (withTarget) {
    Report("ini/" + where + "/key_write [ms]", Median(key), "ms", kKeyWriteTargetMs, n);
  } else {
    Info("ini/" + where + "/key_write [ms]", Median(key), "ms", n);
  }

  const auto images = std::vector{Image(1), Image(2)};
  const auto image = Times(runs, [&](int r) { ini.WriteStrings("McuData", images[r % 2]); });
  Info("ini/" + where + "/image_write_64_chunks [ms]", Median(image), "ms", n + "; one WriteStrings");

  // The read as it would be with one write per arriving chunk, for comparison.
  const int fewRuns = std::max(3, runs / 4);
  const auto perChunk = Times(fewRuns, [&](int r) {
    for (const auto& [k, v] : images[r % 2]) ini.WriteString("McuData", k, v);
  });
  Info("ini/" + where + "/image_as_64_key_writes [ms]", Median(perChunk), "ms",
       "median of " + std::to_string(fewRuns) + "; 64 WriteString calls");

  bool whole = true;
  const auto load = Times(runs, [&](int) { whole = whole && CheckStoredImage(ConfigIni(path).ReadMcuData(kChunkCount)).badIndex < 0; });
  if (!whole) Failed("ini/" + where + "/load_stored_image", "the stored image did not load whole");
  Info("ini/" + where + "/load_stored_image [ms]", Median(load), "ms", n + "; 64 ReadString calls");

  double fileMs = 0, dirMs = 0;
  RawFlushes(dir, static_cast<std::size_t>(size), runs, fileMs, dirMs);
  Info("ini/" + where + "/raw_fsync_file [ms]", fileMs, "ms", n);
  Info("ini/" + where + "/raw_fsync_dir [ms]", dirMs, "ms", n);
}

std::string MakeDir(const std::string& parent) {
  std::string pattern = parent + "/ccu-bench-ini-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace
}  // namespace ccu::bench

int main() {
  using namespace ccu::bench;
  const int runs = RunsFromEnv(21);
  // Beside the executable, as Config.ini is.
  const std::string exeDir = fs::canonical("/proc/self/exe").parent_path().string();
  const std::string disk = MakeDir(exeDir);
  if (disk.empty()) {
    Failed("ini/beside_exe", "cannot make a folder beside the executable");
    return 1;
  }
  Measure(disk, "beside_exe", true, runs);
  std::error_code ec;
  fs::remove_all(disk, ec);

  struct statfs sf {};
  if (statfs("/dev/shm", &sf) == 0 && static_cast<long>(sf.f_type) == kTmpfsMagic) {
    const std::string shm = MakeDir("/dev/shm");
    if (!shm.empty()) {
      Measure(shm, "tmpfs", false, runs);
      fs::remove_all(shm, ec);
    }
  } else {
    Info("ini/tmpfs", 0, "-", "no tmpfs at /dev/shm: not measured");
  }
  return 0;
}
