// Whether a file is ever missing while it is being replaced: a second thread looks for it as
// often as it can while the work runs.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "config/platform/utf8_path.h"

namespace ccu::test {

struct WatchCount {
  long looks = 0;
  long missing = 0;
};

inline WatchCount WatchWhile(const std::string& path, const std::function<void()>& work) {
  std::atomic<bool> done{false};
  WatchCount count;
  std::thread watcher([&] {
    const std::filesystem::path file = platform::PathFromUtf8(path);
    while (!done.load()) {
      std::error_code ec;
      if (!std::filesystem::exists(file, ec)) ++count.missing;
      ++count.looks;
    }
  });
  work();
  done = true;
  watcher.join();
  return count;
}

}  // namespace ccu::test
