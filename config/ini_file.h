// INI (profile) files in the Windows format: GBK (code page 936) text on disk, or UTF-8, or UTF-16
// with its byte order mark; UTF-8 here.
// Section and key names match without regard to case; a value written comes back as written.
// Every write replaces the file atomically (temporary file, flush, rename) and leaves every line it
// did not change byte for byte as it was. Where the folder takes no new files but the file itself
// is writable (a shared install folder), the file is rewritten in place instead.
// Values are read as the Windows profile functions read them, with one difference: spaces at the
// end of a code text (Open, Close, Video, Rgb of sections Option and SendToPrj) are kept, since
// they belong to the code (see ini_file.cpp for the exact rule).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/file_failure.h"

namespace ccu {

// Raised by a write that cannot be done, with why (failure()); what() is "Unable to write to
// <path>", or for a file that could not be read first, "cannot read <path>: <reason>".
class IniWriteError : public std::runtime_error {
 public:
  explicit IniWriteError(const std::string& path);  // kind Other
  explicit IniWriteError(FileFailure failure);
  const std::string& path() const { return failure_.path; }
  const FileFailure& failure() const { return failure_; }

 private:
  FileFailure failure_;
};

// A save killed after its new content was whole on disk but before it took the file's place leaves
// that content under a temporary name beside it (and where the system's replace is no single step,
// with no file in its place). When path is missing, the newest such temporary file of a process
// that no longer runs, checked whole against its name, becomes the file; true when one did. Every
// read of a missing file tries this first, so the next start finds the settings of the save.
bool RecoverInterruptedSave(const std::string& path);

class IniFile {
 public:
  // Nothing is read or written yet; the file need not exist.
  explicit IniFile(std::string path);

  const std::string& Path() const { return path_; }

  // The stored value, or def when the file, the section or the key is missing. A present empty
  // value gives "". Of duplicate keys the first counts.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;

  // Several keys of one section from one reading of the file; def for each one missing.
  std::vector<std::string> ReadStrings(const std::string& section, const std::vector<std::string>& keys,
                                       const std::string& def) const;

  // As ReadStrings, and *failure (when given) says why a file that is there gave only defaults: it
  // could not be read, it is over the size bound, or it is a folder. Kind None when the file was
  // read, is missing, or is another kind of entry (a device).
  std::vector<std::string> ReadStrings(const std::string& section, const std::vector<std::string>& keys,
                                       const std::string& def, FileFailure* failure) const;

  // Sets one key, creating the file and the section when missing. Throws IniWriteError, with the
  // file left as it was, also when the text cannot be stored as given: a line break in a value, or
  // a character the file's encoding (GBK unless the file is UTF-8 or UTF-16) cannot hold.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

  // Sets several keys of one section in a single atomic write, in the given order.
  void WriteStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values);

  // The bytes of a new GBK file that holds only this section with these keys, as WriteStrings would
  // make it; nothing when a name or value cannot be stored as given.
  static std::optional<std::string> NewFileBytes(const std::string& section,
                                                 const std::vector<std::pair<std::string, std::string>>& values);

 private:
  std::string path_;
};

}  // namespace ccu
