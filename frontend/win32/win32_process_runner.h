// The engine process on Windows: a hidden console of its own, polled
// without waiting. A ProcessHandle holds the process HANDLE itself.
#pragma once

#include <string>

#include "frontend/core/process_runner.h"

class Win32ProcessRunner : public ProcessRunner {
 public:
  ProcessHandle Start(const std::string& program, const std::string& parameters,
                      const std::string& working_folder) override;
  bool IsValid(ProcessHandle process) override;
  bool IsRunning(ProcessHandle process) override;
  int32_t ExitCode(ProcessHandle process) override;
  void Terminate(ProcessHandle process) override;
  void Release(ProcessHandle process) override;
};
