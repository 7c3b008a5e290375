// An in-memory process runner for the front end's unit tests. Started
// processes run until a test ends them (Exit) or invalidates their handle.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "frontend/core/process_runner.h"

class FakeProcessRunner : public ProcessRunner {
 public:
  struct Process {
    std::string program;
    std::string parameters;
    std::string working_folder;
    bool running = true;
    bool valid = true;
    int32_t exit_code = 0;
    bool terminated = false;
    bool released = false;
    // Output the process has written and the front end not yet taken.
    std::string output;
  };

  // --- what a test sets ---
  bool fail_start = false;

  // --- what a test reads ---
  std::map<uintptr_t, Process> processes;  // every start, by handle value
  int start_attempts = 0;
  int most_alive_at_once = 0;

  // Ends the most recently started process with code.
  void Exit(int32_t code) {
    Process& p = processes.rbegin()->second;
    p.running = false;
    p.exit_code = code;
  }
  Process& Last() { return processes.rbegin()->second; }
  int Alive() const {
    int alive = 0;
    for (const auto& [id, p] : processes) alive += p.running && !p.released;
    return alive;
  }

  ProcessHandle Start(const std::string& program, const std::string& parameters,
                      const std::string& working_folder) override {
    ++start_attempts;
    if (fail_start) return {};
    const uintptr_t id = next_id_++;
    Process started;
    started.program = program;
    started.parameters = parameters;
    started.working_folder = working_folder;
    processes[id] = started;
    most_alive_at_once = std::max(most_alive_at_once, Alive());
    return {id};
  }
  bool IsValid(ProcessHandle process) override {
    return Find(process) != nullptr && Find(process)->valid;
  }
  bool IsRunning(ProcessHandle process) override {
    Process* p = Find(process);
    return p != nullptr && p->running;
  }
  int32_t ExitCode(ProcessHandle process) override {
    Process* p = Find(process);
    return p != nullptr ? p->exit_code : -1;
  }
  void Terminate(ProcessHandle process) override {
    if (Process* p = Find(process)) {
      p->running = false;
      p->terminated = true;
      p->exit_code = -1;
    }
  }
  void Release(ProcessHandle process) override {
    if (Process* p = Find(process)) p->released = true;
  }
  std::string TakeOutput(ProcessHandle process) override {
    Process* p = Find(process);
    if (p == nullptr) return "";
    return std::exchange(p->output, std::string());
  }

 private:
  Process* Find(ProcessHandle process) {
    auto it = processes.find(process.value);
    return it == processes.end() || it->second.released ? nullptr : &it->second;
  }
  uintptr_t next_id_ = 0x100;
};
