// A notice sink for tests: records every box, can run code while a box is "open" (the ticks a
// modal box's event loop would run), and can hand each notice on to another sink (the real boxes).
#pragma once

#include <functional>
#include <vector>

#include "ops/notice.h"
#include "support/notices.h"

namespace ccu::test {

class RecordingNoticeSink : public NoticeSink {
 public:
  explicit RecordingNoticeSink(NoticeSink* inner = nullptr) : inner_(inner) {}

  std::vector<Notice> shown;
  // Runs inside Show, after the notice is recorded; nested boxes call it again.
  std::function<void(const Notice&)> whileOpen;

  void Show(const Notice& notice) override {
    shown.push_back(notice);
    if (whileOpen) whileOpen(notice);
    if (inner_) inner_->Show(notice);
  }

 private:
  NoticeSink* inner_;
};

}  // namespace ccu::test
