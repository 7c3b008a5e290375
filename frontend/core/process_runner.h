// Starting and watching the engine process, as the form logic sees it. The
// Win32 backend implements it; the unit tests use a fake. Free of
// <windows.h>: a process is an opaque handle value.
#pragma once

#include <cstdint>
#include <string>

// Zero means "no process". The backend chooses the non-zero values (on
// Windows the process HANDLE itself).
struct ProcessHandle {
  uintptr_t value = 0;
  bool IsSet() const { return value != 0; }
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  // Starts program with a hidden console of its own; its output and errors
  // go to a pipe that is drained all the time, so a talkative run never
  // blocks.
  // The command line is the quoted program path, one space and parameters;
  // an empty working_folder leaves it to the system. An unset handle on
  // failure.
  virtual ProcessHandle Start(const std::string& program,
                              const std::string& parameters,
                              const std::string& working_folder) = 0;
  // False when the handle no longer refers to a process the system knows.
  virtual bool IsValid(ProcessHandle process) = 0;
  // Asks without waiting.
  virtual bool IsRunning(ProcessHandle process) = 0;
  virtual int32_t ExitCode(ProcessHandle process) = 0;
  // Ends the process with exit code -1.
  virtual void Terminate(ProcessHandle process) = 0;
  virtual void Release(ProcessHandle process) = 0;
  // The output that arrived since the last call, UTF-8 bytes as the engine
  // wrote them; once the process has ended, everything up to its end.
  virtual std::string TakeOutput(ProcessHandle process) = 0;
};
