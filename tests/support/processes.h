// Process ids for the tests of files named after the process that made them: one of a process
// that has ended, and a process that keeps running while the test needs it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <stdexcept>

namespace ccu::test {

#ifdef _WIN32

// cmd.exe is there on every Windows and under Wine.
inline PROCESS_INFORMATION StartCmd(wchar_t* commandLine, DWORD flags) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, flags | CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &info)) {
    throw std::runtime_error("cannot start cmd.exe");
  }
  return info;
}

// Once the last handle to an ended process is closed, its id names nothing.
inline std::uint32_t EndedProcessId() {
  wchar_t commandLine[] = L"cmd.exe /c exit 0";
  const PROCESS_INFORMATION info = StartCmd(commandLine, 0);
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return info.dwProcessId;
}

// Started suspended: it does nothing until it is ended with the object.
class RunningProcess {
 public:
  RunningProcess() {
    wchar_t commandLine[] = L"cmd.exe /c exit 0";
    info_ = StartCmd(commandLine, CREATE_SUSPENDED);
  }
  ~RunningProcess() {
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, INFINITE);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  std::uint32_t Id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
};

#else

inline std::uint32_t EndedProcessId() {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);  // reaped: the id names nothing now
  return static_cast<std::uint32_t>(child);
}

class RunningProcess {
 public:
  RunningProcess() : pid_(fork()) {
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      for (;;) pause();
    }
  }
  ~RunningProcess() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  std::uint32_t Id() const { return static_cast<std::uint32_t>(pid_); }

 private:
  pid_t pid_;
};

#endif

}  // namespace ccu::test
