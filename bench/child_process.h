// A benchmark's child program: started with its output in a file, then waited for with what it
// used. POSIX only, as the benchmarks that start programs are.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ccu::bench {

struct ChildUse {
  double cpuMs = 0;   // user and system time
  double peakKb = 0;  // the child's peak resident set
  int status = -1;    // its exit status, -1 when it did not exit by itself
};

// Starts argv[0] with stdout and stderr into outPath (made anew); -1 when it could not start.
inline pid_t SpawnChild(const std::vector<std::string>& argv, const std::string& outPath = "/dev/null") {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The program a benchmark measures: the value of --cli on its command line, else ccu-cli.
inline std::string CliArgument(int argc, char** argv) {
  std::string cli = "ccu-cli";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--cli") cli = argv[i + 1];
  }
  return cli;
}

inline ChildUse WaitChild(pid_t pid) {
  int st = 0;
  rusage usage{};
  ChildUse use;
  if (wait4(pid, &st, 0, &usage) != pid) return use;
  use.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  use.peakKb = static_cast<double>(usage.ru_maxrss);
  use.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return use;
}

}  // namespace ccu::bench
