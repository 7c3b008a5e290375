#include "frontend/win32/win32_process_runner.h"

#include <windows.h>

#include <shellapi.h>

#include <atomic>

#include "frontend/core/engine_command_line.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/wide_text.h"

// One started engine: its process, and the pipe end its output arrives on
// with the thread that empties it.
class EngineProcess {
 public:
  EngineProcess(AutoCloseHandle process, AutoCloseHandle output)
      : process_(std::move(process)), output_(std::move(output)) {
    InitializeCriticalSection(&lock_);
    if (output_) {
      thread_.Reset(CreateThread(nullptr, 0, ReadAll, this, 0, nullptr));
      // With nobody to empty the pipe the engine would block on a full
      // pipe for ever; without the pipe its writes fail and it goes on.
      if (!thread_) output_.Reset();
    }
  }
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess() {
    if (thread_) {
      // The pipe breaks when the engine ends; a child of the engine that
      // kept it open must not keep the front end from closing.
      if (WaitForSingleObject(thread_.Get(), kLastOutputWaitMs) !=
          WAIT_OBJECT_0) {
        // A cancel only reaches a read under way; the reader may be between
        // two, so it is told to stop and the cancel is repeated until it
        // has.
        stopping_ = true;
        do {
          CancelSynchronousIo(thread_.Get());
        } while (WaitForSingleObject(thread_.Get(), 50) != WAIT_OBJECT_0);
      }
    }
    DeleteCriticalSection(&lock_);
  }

  HANDLE Process() const { return process_.Get(); }

  std::string TakeOutput() {
    // After the end, wait for the reader to take in the last bytes, so the
    // caller sees the run's output whole.
    if (thread_ && WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0) {
      WaitForSingleObject(thread_.Get(), kLastOutputWaitMs);
    }
    EnterCriticalSection(&lock_);
    std::string taken = std::move(received_);
    received_.clear();
    LeaveCriticalSection(&lock_);
    return taken;
  }

 private:
  static constexpr DWORD kLastOutputWaitMs = 2000;

  static DWORD WINAPI ReadAll(void* self) {
    static_cast<EngineProcess*>(self)->ReadUntilEnd();
    return 0;
  }

  void ReadUntilEnd() {
    char buffer[16384];
    DWORD got = 0;
    // A zero-byte read is a zero-byte write at the other end, not the end:
    // only a failed read (the pipe broken, or the read cancelled) ends it.
    while (!stopping_ &&
           ReadFile(output_.Get(), buffer, sizeof(buffer), &got, nullptr)) {
      EnterCriticalSection(&lock_);
      received_.append(buffer, got);
      // Nobody collects while a message box is open; keep the newest part
      // only, which holds everything the form reads.
      constexpr size_t kMostKept = 1 << 20;
      if (received_.size() > kMostKept) {
        const size_t cut = received_.find('\n', received_.size() - kMostKept);
        received_.erase(0,
                        cut == std::string::npos ? received_.size() : cut + 1);
      }
      LeaveCriticalSection(&lock_);
    }
  }

  AutoCloseHandle process_;
  AutoCloseHandle output_;
  std::atomic<bool> stopping_{false};
  AutoCloseHandle thread_;
  CRITICAL_SECTION lock_;
  std::string received_;
};

namespace {

std::wstring UnquotedProgram(const std::wstring& program) {
  std::wstring bare = program;
  if (!bare.empty() && bare.front() == L'"') bare.erase(0, 1);
  if (!bare.empty() && bare.back() == L'"') bare.pop_back();
  return bare;
}

// Output and errors both go to the pipe; only its writing end is passed
// on, so the engine holds nothing else of ours.
bool CreateOutputPipe(AutoCloseHandle* read_end, AutoCloseHandle* write_end) {
  SECURITY_ATTRIBUTES inherit = {};
  inherit.nLength = sizeof(inherit);
  inherit.bInheritHandle = TRUE;
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  read_end->Reset(read);
  write_end->Reset(write);
  return SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != 0;
}

AutoCloseHandle CreateHidden(const std::string& program,
                             const std::string& parameters,
                             const std::wstring& folder,
                             AutoCloseHandle* output) {
  std::wstring command_line = Widen(ProcessCommandLine(program, parameters));
  // Naming the program file as well keeps the system from searching for a
  // different program when the path has spaces in it.
  const std::wstring application = UnquotedProgram(Widen(program));
  AutoCloseHandle write_end;
  const bool piped = CreateOutputPipe(output, &write_end);
  if (!piped) output->Reset();
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  if (piped) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = write_end.Get();
    startup.hStdError = write_end.Get();
  }
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr,
                      nullptr, piped ? TRUE : FALSE, CREATE_NEW_CONSOLE,
                      nullptr, folder.empty() ? nullptr : folder.c_str(),
                      &startup, &info)) {
    output->Reset();
    return AutoCloseHandle();
  }
  AutoCloseHandle thread(info.hThread);
  // Our copy of the writing end goes now, so the pipe breaks, and the
  // reader ends, exactly when the engine ends.
  return AutoCloseHandle(info.hProcess);
}

// The shell's default action, for programs CreateProcessW refuses (for
// example one that needs elevation). Its output cannot be read.
AutoCloseHandle ShellStartHidden(const std::string& program,
                                 const std::string& parameters,
                                 const std::wstring& folder) {
  const std::wstring file = UnquotedProgram(Widen(program));
  const std::wstring wide_parameters = Widen(parameters);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpFile = file.c_str();
  info.lpParameters = wide_parameters.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) return AutoCloseHandle();
  return AutoCloseHandle(info.hProcess);
}

}  // namespace

Win32ProcessRunner::Win32ProcessRunner() = default;
Win32ProcessRunner::~Win32ProcessRunner() = default;

ProcessHandle Win32ProcessRunner::Start(const std::string& program,
                                        const std::string& parameters,
                                        const std::string& working_folder) {
  const std::wstring folder = Widen(working_folder);
  AutoCloseHandle output;
  AutoCloseHandle process = CreateHidden(program, parameters, folder, &output);
  if (!process) process = ShellStartHidden(program, parameters, folder);
  if (!process) return ProcessHandle();
  const auto id = reinterpret_cast<uintptr_t>(process.Get());
  processes_[id] =
      std::make_unique<EngineProcess>(std::move(process), std::move(output));
  return ProcessHandle{id};
}

EngineProcess* Win32ProcessRunner::Find(ProcessHandle process) {
  const auto found = processes_.find(process.value);
  return found == processes_.end() ? nullptr : found->second.get();
}

bool Win32ProcessRunner::IsValid(ProcessHandle process) {
  EngineProcess* engine = Find(process);
  DWORD flags = 0;
  return engine != nullptr &&
         GetHandleInformation(engine->Process(), &flags) != 0;
}

bool Win32ProcessRunner::IsRunning(ProcessHandle process) {
  EngineProcess* engine = Find(process);
  return engine != nullptr &&
         WaitForSingleObject(engine->Process(), 0) == WAIT_TIMEOUT;
}

int32_t Win32ProcessRunner::ExitCode(ProcessHandle process) {
  EngineProcess* engine = Find(process);
  DWORD code = 0;
  if (engine == nullptr || !GetExitCodeProcess(engine->Process(), &code)) {
    return -1;
  }
  return static_cast<int32_t>(code);
}

void Win32ProcessRunner::Terminate(ProcessHandle process) {
  if (EngineProcess* engine = Find(process)) {
    TerminateProcess(engine->Process(), 0xFFFFFFFFu);
  }
}

void Win32ProcessRunner::Release(ProcessHandle process) {
  processes_.erase(process.value);
}

std::string Win32ProcessRunner::TakeOutput(ProcessHandle process) {
  EngineProcess* engine = Find(process);
  return engine == nullptr ? std::string() : engine->TakeOutput();
}
