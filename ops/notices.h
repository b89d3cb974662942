// The one table of what the user is told: each outcome becomes its boxes here, in order, and no
// other file of the core holds a text a user reads. A row is keyed by a notice id, so another
// language is one more column.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/file_failure.h"
#include "ops/notice.h"
#include "ops/outcome.h"
#include "ops/tick.h"

namespace ccu {

enum class NoticeId {
  PortNotOpen,
  PortOpenFailed,
  BadOpenCode,
  BadCloseCode,
  BadVideoCode,
  BadRgbCode,
  CodesSent,
  OptionsWritten,
  Erased,
  ReadDone,
  ReadDoneNoBackup,
  DownloadDone,
  NoImage,
  BadImage,
  ChipError,
  ReplyError,
  TimedOut,
  VerifyFailed,
  CompareEqual,
  CompareDiffers,
  VerifyIncomplete,
  DownloadIncomplete,
  DownloadMaybeIncomplete,
  ImageLoaded,
  ReadKeptInBackup,
  OtherChunk,  // the last: kNoticeIdCount counts from it
};
inline constexpr std::size_t kNoticeIdCount = static_cast<std::size_t>(NoticeId::OtherChunk) + 1;

// The values a row's text may name: {chunks}, {n}, {m}, {total}, {name}, {reason}.
struct NoticeArgs {
  std::vector<int> chunks{};
  int n = 0;
  int m = 0;
  std::string name{};
  std::string reason{};
};

// The language boxes are told in, chosen by whoever shows them (the window at its start, ccu-cli
// from --lang) and handed to every text made here. The tool's own words (Chinese) are the source,
// English a column beside them. What is stored never depends on it.
enum class NoticeLanguage { Chinese, English };

Notice MakeNotice(NoticeId id, NoticeLanguage language, const NoticeArgs& args = {});
// The boxes an outcome is told in, first to last; none for an ending that is silent (an options
// read fills the dialog and says nothing).
std::vector<Notice> NoticesFor(const Outcome& outcome, NoticeLanguage language);
// Endings told as their boxes in a sink, nothing kept: for tools and tests that run the tick alone.
class NoticeEndings final : public Endings {
 public:
  NoticeEndings(NoticeSink& sink, NoticeLanguage language) : sink_(sink), language_(language) {}
  bool Finish(const Outcome& outcome) override {
    const std::vector<Notice> notices = NoticesFor(outcome, language_);
    for (const Notice& notice : notices) sink_.Show(notice);
    return !notices.empty();
  }

 private:
  NoticeSink& sink_;
  NoticeLanguage language_;
};

// The standard error box's words for a file that could not be read or written: "Unable to write to
// <path>" ("...: another program holds it" for a held Config.ini), "cannot read <path>: <reason>".
std::string FileFailureText(const FileFailure& failure, NoticeLanguage language);
Notice FileFailureNotice(const FileFailure& failure, NoticeLanguage language);
std::optional<Notice> FileFailureNotice(const std::optional<FileFailure>& failure, NoticeLanguage language);

// The notice id's stable name ("read_done"), for scripts.
const char* NoticeIdName(NoticeId id);

// The standard error box for an exception that ended a command, in the boxes' language; nullptr
// for one that is no std::exception.
Notice ExceptionNotice(const std::exception* e, NoticeLanguage language);
// Runs a command of a window; whatever it throws is shown in the standard error box through sink,
// and the program goes on: nothing may leave a handler into the event loop.
void RunGuarded(NoticeSink& sink, NoticeLanguage language, const std::function<void()>& command);

// A row's text with its {values} filled in, as the boxes' rows are: for the tools' own text tables.
std::string FillNoticeText(std::string_view pattern, NoticeLanguage language, const NoticeArgs& args = {});

// Every row, for the tests that hold the columns to each other.
struct NoticeRowTexts {
  NoticeId id;
  const char* name;
  const char* text;
  const char* title;
  const char* enText;
  const char* enTitle;
};
std::vector<NoticeRowTexts> NoticeTable();

}  // namespace ccu
