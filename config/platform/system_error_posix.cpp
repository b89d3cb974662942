/*
 * Each function takes or gives an errno value; LastSystemErrorCode has to be called straight after
 * the failing call, because later library calls may overwrite errno.
 */
#include <cerrno>
#include <cstring>
#include <locale.h>
#include <string.h>

#include "config/platform/system_error.h"

namespace ccu::platform {

long LastSystemErrorCode() { return errno; }

std::string SystemErrorText(long code) { return code == 0 ? std::string() : std::strerror(static_cast<int>(code)); }

std::string EnglishSystemErrorText(long code) {
  if (code == 0) return {};
  // strerror speaks the user's locale; the C locale's words are English.
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // newlocale gives a null locale when it fails, and strerror_l must not be called with one.
  if (c == static_cast<locale_t>(0)) return "error " + std::to_string(code);
  std::string text = strerror_l(static_cast<int>(code), c);
  freelocale(c);
  return text;
}

FileFailureKind FileFailureKindOfSystemError(long code) { return FileFailureKindOfErrno(static_cast<int>(code)); }

}  // namespace ccu::platform
