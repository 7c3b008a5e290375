// The engine process on Windows: a hidden console of its own, polled
// without waiting, its output read through a pipe by a thread of its own so
// the engine never blocks on a full pipe, not even while a message box
// holds up the form. A ProcessHandle names one EngineProcess object, which
// releases everything it holds when it goes.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "frontend/core/process_runner.h"

class EngineProcess;

class Win32ProcessRunner : public ProcessRunner {
 public:
  Win32ProcessRunner();
  ~Win32ProcessRunner() override;

  ProcessHandle Start(const std::string& program, const std::string& parameters,
                      const std::string& working_folder) override;
  bool IsValid(ProcessHandle process) override;
  bool IsRunning(ProcessHandle process) override;
  int32_t ExitCode(ProcessHandle process) override;
  void Terminate(ProcessHandle process) override;
  void Release(ProcessHandle process) override;
  std::string TakeOutput(ProcessHandle process) override;

 private:
  EngineProcess* Find(ProcessHandle process);

  std::map<uintptr_t, std::unique_ptr<EngineProcess>> processes_;
};
