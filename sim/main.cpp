// ccu-sim: the simulated control unit on a pseudo-terminal. Prints the port to open, serves until
// SIGTERM or SIGINT, saving its memory to --memory FILE after every change and at exit.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "ccu_version.h"
#include "sim/pty_server.h"

namespace {

using ccu::sim::Memory;

constexpr const char* kUsage = R"(Usage: ccu-sim [options]
Simulated control unit on a pseudo-terminal. Prints the port to open (e.g. /dev/pts/7) on one line,
then serves until SIGTERM or SIGINT. SIGUSR1 plugs a pulled cable back and prints the new port.

  --memory FILE          load the 8192-byte memory from FILE if it exists; save it there
                         after every change and at exit
  --no-pacing            write replies at once instead of at 38400 baud
  --verbose              trace the bytes read and written on stderr

Faults (chunk K is 0..63, request N counts from 1):
  --silent               never answer
  --answer-first N       answer the first N requests, then hang
  --long-reply K         the reply for chunk K is one byte too long (136 / 8 bytes)
  --short-reply K        the reply for chunk K is one byte too short (134 / 6 bytes)
  --bad-checksum K       the read reply for chunk K has its checksum off by one
  --bad-status K         the write of chunk K fails with a non-zero status
  --corrupt-write K      chunk K is stored with one bit wrong, but answered with status 0
  --noise N              N noise bytes (never 0x7E) before every reply
  --stray-start N        one 0x7E right before the reply to request N
  --split N              write each reply in N pieces ...
  --piece-pause MS       ... with MS milliseconds between them
  --delay MS             wait MS milliseconds before each reply
  --pull-cable-after N   close the port (pull the cable) once request N is answered
  --help                 show this text
  --version              show the program's version
)";

// An empty memoryFile stands for no file at all: nothing is loaded at the start and nothing is
// saved later.
struct Args {
  std::string memoryFile;
  bool pacing = true;
  bool verbose = false;
  ccu::sim::Faults faults;
};

// The whole text must be one number that fits T: "70000" fails for a 16-bit T, and "12x" fails
// because end stops at the x. In the second case out already holds 12, so a caller must not use it
// after false.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

// Gives the exit code when the program is done already (--help: 0, a bad command line: 3).
std::optional<int> ParseArgs(int argc, char** argv, Args& args) {
  // value() moves i on as well when it takes the next argument, so that argument is not looked at
  // as an option of its own.
  for (int i = 1; i < argc; ++i) {
    std::string_view opt = argv[i];
    std::optional<std::string_view> inlineValue;
    // Only the first '=' splits, so --memory=a=b names the file a=b. The value is cut off before
    // opt is shortened, since both come from the same text.
    if (const auto eq = opt.find('='); opt.starts_with("--") && eq != std::string_view::npos) {
      inlineValue = opt.substr(eq + 1);
      opt = opt.substr(0, eq);
    }
    // Each call may use up an argument, so a branch calls it, directly or through number, chunk or
    // count, at most once.
    auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      if (i + 1 < argc) return std::string_view(argv[++i]);
      return std::nullopt;
    };
    // By now opt has lost its =value part, so the message names the bare option. The 3 is handed
    // back for ParseArgs to return.
    auto bad = [&](const char* why) {
      std::cerr << "ccu-sim: " << opt << ": " << why << "\n" << "Try ccu-sim --help\n";
      return 3;
    };
    auto number = [&]<typename T>(T& out) -> bool {
      const auto v = value();
      return v && ParseNumber(*v, out);
    };
    // k is compared only once number() has filled it. With 64 chunks, 63 passes and 64 is refused;
    // "-1" fails in the parsing, as the type is unsigned. out is set only for a valid chunk.
    auto chunk = [&](std::optional<std::uint16_t>& out) -> bool {
      std::uint16_t k;
      if (!number(k) || k >= ccu::sim::kChunkCount) return false;
      out = k;
      return true;
    };
    // Sets out only on success, so a caller may dereference it after && without a further test.
    auto count = [&](std::optional<std::size_t>& out) -> bool {
      std::size_t n;
      if (!number(n)) return false;
      out = n;
      return true;
    };

    auto& f = args.faults;
    bool ok = true;
    if (opt == "--help" || opt == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (opt == "--version") {
      std::cout << "ccu-sim " << ccu::kVersion << "\n";
      return 0;
    } else if (opt == "--memory") {
      const auto v = value();
      // An empty name, as in --memory=, is refused because the rest of the program reads it as no
      // file given.
      ok = v && !v->empty();
      if (ok) args.memoryFile = *v;
    } else if (opt == "--no-pacing") {
      args.pacing = false;
    } else if (opt == "--verbose") {
      args.verbose = true;
    } else if (opt == "--silent") {
      // The same field as --answer-first, so --silent equals --answer-first 0 and the later of the
      // two on the command line wins.
      f.answerLimit = 0;
    } else if (opt == "--answer-first") {
      ok = count(f.answerLimit);
    } else if (opt == "--long-reply") {
      ok = chunk(f.longReplyChunk);
    } else if (opt == "--short-reply") {
      ok = chunk(f.shortReplyChunk);
    } else if (opt == "--bad-checksum") {
      ok = chunk(f.badChecksumChunk);
    } else if (opt == "--bad-status") {
      ok = chunk(f.badStatusChunk);
    } else if (opt == "--corrupt-write") {
      ok = chunk(f.corruptWriteChunk);
    } else if (opt == "--noise") {
      ok = number(f.noiseBytes);
    } else if (opt == "--stray-start") {
      // Requests count from 1, so 0 would name no request and is refused; --pull-cable-after does
      // the same.
      ok = count(f.strayStartOnRequest) && *f.strayStartOnRequest > 0;
    } else if (opt == "--split") {
      ok = number(f.splitPieces) && f.splitPieces > 0;
    } else if (opt == "--piece-pause") {
      ok = number(f.piecePauseMs) && f.piecePauseMs >= 0;
    } else if (opt == "--delay") {
      ok = number(f.replyDelayMs) && f.replyDelayMs >= 0;
    } else if (opt == "--pull-cable-after") {
      ok = count(f.pullCableAfter) && *f.pullCableAfter > 0;
    } else {
      return bad("unknown option");
    }
    // One check serves all the branches above; the first bad value ends the parsing, and the
    // options after it are not looked at.
    if (!ok) return bad("needs a valid value");
  }
  return std::nullopt;
}

// Missing file: keep the erased memory. A file of another size is refused rather than overwritten.
bool LoadMemory(const std::string& path, ccu::sim::SimUnit& unit) {
  std::error_code ec;
  // If the look itself fails (ec set), the file is not taken as missing; the open below then
  // decides whether it can be read.
  if (!std::filesystem::exists(path, ec) && !ec) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "ccu-sim: cannot read " << path << "\n";
    return false;
  }
  Memory memory;
  in.read(reinterpret_cast<char*>(memory.data()), memory.size());
  // Both directions of a wrong size are caught: a shorter file gives a gcount below 8192, and a
  // longer one still has a byte to peek at after the read. The unit gets the memory only after
  // this test, so a refused file leaves it as it was.
  if (in.gcount() != static_cast<std::streamsize>(memory.size()) || in.peek() != EOF) {
    std::cerr << "ccu-sim: " << path << " is not an 8192-byte memory image\n";
    return false;
  }
  unit.SetMemory(memory);
  return true;
}

// Written beside the target and renamed over it, so a crash leaves the old image or the new one.
bool SaveMemory(const std::string& path, const Memory& memory) {
  // In the same directory as the target, since rename replaces a file in one step only within one
  // file system.
  const std::string temp = path + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  std::size_t done = 0;
  // write may take just a part: if it stores 4096 of 8192 bytes, the next round goes on from done
  // = 4096. A call broken off by a signal is repeated; any other failure ends the loop through ok.
  while (ok && done < memory.size()) {
    const ssize_t n = write(fd, memory.data() + done, memory.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The bytes must be on the disk before the rename, or a power cut could leave the target's name
  // on an incomplete file.
  ok = ok && fsync(fd) == 0;
  // Runs after a failed step too, so the descriptor does not leak. An error from close also counts
  // as a failed save and prevents the rename.
  if (fd >= 0 && close(fd) != 0) ok = false;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::cerr << "ccu-sim: cannot save " << path << ": " << std::strerror(errno) << "\n";
    unlink(temp.c_str());
  }
  return ok;
}

// The line is put together first and written in one go, as the server's thread calls this while
// main may print too. The bytes 7E 01 read from the tool give "< 7E 01".
void Trace(char direction, std::span<const std::uint8_t> bytes) {
  std::string line(1, direction);
  // A space, two hex digits and the closing zero.
  char hex[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", b);
    line += hex;
  }
  std::cerr << line << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (const auto done = ParseArgs(argc, argv, args)) return *done;

  ccu::sim::SimUnit unit;
  unit.faults = args.faults;
  // The memory is loaded before the unit moves into the server, so the first request already sees
  // it.
  if (!args.memoryFile.empty() && !LoadMemory(args.memoryFile, unit)) return 2;

  ccu::sim::PtyServerOptions options;
  options.pacing = args.pacing;
  if (!args.memoryFile.empty()) {
    // Runs on the server's thread and holds its own copy of the name. A failed save is reported by
    // SaveMemory, and the unit goes on serving.
    options.onMemoryChanged = [file = args.memoryFile](const Memory& m) { SaveMemory(file, m); };
  }
  if (args.verbose) options.trace = Trace;

  // Blocked before the server thread exists, so only sigwait below ever sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a reader that went away must not end the unit when it prints a new port

  // The unit is moved away here; from now on its state is reached only through the server, as
  // Snapshot() does at the end.
  ccu::sim::PtyServer server(std::move(unit), std::move(options));
  try {
    server.Start();
  } catch (const std::system_error& e) {
    std::cerr << "ccu-sim: no pseudo-terminal: " << e.what() << "\n";
    return 2;
  }
  // endl flushes, so a script reading this through a pipe gets the path at once and not when the
  // buffer fills.
  std::cout << server.SlavePath() << std::endl;

  while (true) {
    int sig = 0;
    if (sigwait(&signals, &sig) != 0) continue;
    // SIGINT and SIGTERM leave the loop. SIGUSR1 stays in it and prints a path in any case: the
    // new one after a pull, the current one if the cable is in.
    if (sig != SIGUSR1) break;
    try {
      std::cout << server.PlugBack() << std::endl;
    } catch (const std::system_error& e) {
      // The server keeps running without a cable, so a later SIGUSR1 can try again.
      std::cerr << "ccu-sim: cannot plug back: " << e.what() << "\n";
    }
  }
  // Stop joins the server's thread before the last save, so the callback's save and this one
  // cannot write the same temporary file at the same time.
  server.Stop();
  if (!args.memoryFile.empty() && !SaveMemory(args.memoryFile, server.Snapshot().memory())) return 1;
  return 0;
}
