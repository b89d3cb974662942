// Messages for the user: a fixed text and a short title, shown in a modal box with one OK button;
// below the text, what the user can do about it.
#pragma once

#include <string>
#include <utility>

namespace ccu {

struct Notice {
  std::string text;   // UTF-8
  std::string title;  // UTF-8
  // True for an error raised by the platform layer (a failed settings write): shown in the
  // standard error box instead of a plain message box.
  bool platformError = false;
  // The notice table's stable name of the row it came from ("read_done"); empty for others.
  std::string id{};
  // UTF-8 lines shown below the text (the port, the system's reason, what to check); empty: none.
  std::string detail{};

  // What the user sees as the box's identity: neither where a notice came from nor its detail,
  // which names ports and system texts (the tests of a detail read it on its own).
  bool operator==(const Notice& other) const {
    return text == other.text && title == other.title && platformError == other.platformError;
  }
};

// Title of the standard error box, the one that shows platform errors such as a failed INI write.
inline constexpr const char* kErrorBoxTitle = "ccu-config";

inline Notice PlatformError(std::string text) { return {std::move(text), kErrorBoxTitle, true}; }

// The main window shows notices in a modal Qt box; tests record them.
// Show returns only when the user has closed the box. The 10 ms tick keeps running meanwhile.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  virtual void Show(const Notice& notice) = 0;
};

}  // namespace ccu
