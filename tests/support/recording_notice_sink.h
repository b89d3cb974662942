// A notice sink for tests: records every box, and can run code while a box is "open" (the ticks a
// modal box's event loop would run).
#pragma once

#include <functional>
#include <vector>

#include "notice/notice.h"

namespace ccu::test {

class RecordingNoticeSink : public NoticeSink {
 public:
  std::vector<Notice> shown;
  // Runs inside Show, after the notice is recorded; nested boxes call it again.
  std::function<void(const Notice&)> whileOpen;

  void Show(const Notice& notice) override {
    shown.push_back(notice);
    if (whileOpen) whileOpen(notice);
  }
};

}  // namespace ccu::test
