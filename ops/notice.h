// Messages for the user: a fixed text and a short title, shown in a modal box with one OK button;
// below the text, what the user can do about it.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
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

inline constexpr const char* kOutOfMemoryText = "内存不足，操作没有完成";
inline constexpr const char* kOutOfMemoryTextEn = "Not enough memory; the operation was not completed";
inline constexpr const char* kInternalErrorText = "程序内部错误，操作没有完成";
inline constexpr const char* kInternalErrorTextEn = "Internal error; the operation was not completed";

inline const char* InternalErrorText(bool english) { return english ? kInternalErrorTextEn : kInternalErrorText; }

// What a box says for an exception that ended a command. The tool's own errors and the system's
// (runtime_error, system_error) carry words for the user; the others' what() is the name of a C++
// type ("std::bad_alloc"), which says nothing to an installer.
inline std::string ExceptionText(const std::exception& e, bool english = false) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) {
    return english ? kOutOfMemoryTextEn : kOutOfMemoryText;
  }
  const auto* ours = dynamic_cast<const std::runtime_error*>(&e);
  if (ours && ours->what() && *ours->what()) return ours->what();
  return InternalErrorText(english);
}

// The main window shows notices in a modal Qt box; tests record them.
// Show returns only when the user has closed the box. The 10 ms tick keeps running meanwhile.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  virtual void Show(const Notice& notice) = 0;
};

}  // namespace ccu
