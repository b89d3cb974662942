// Messages for the user: a fixed text and a short title, shown in a modal box with one OK button.
#pragma once

#include <string>

namespace ccu {

struct Notice {
  std::string text;   // UTF-8
  std::string title;  // UTF-8
  // True for an error raised by the platform layer (a failed settings write): shown in the
  // standard error box instead of a plain message box.
  bool platformError = false;

  bool operator==(const Notice&) const = default;
};

// The main window shows notices in a modal Qt box; tests record them.
// Show returns only when the user has closed the box. The 10 ms tick keeps running meanwhile.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  virtual void Show(const Notice& notice) = 0;
};

}  // namespace ccu
