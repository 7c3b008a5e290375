#include "frontend/win32/win32_process_runner.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace {

HANDLE AsHandle(ProcessHandle process) {
  return reinterpret_cast<HANDLE>(process.value);
}

ProcessHandle FromHandle(HANDLE handle) {
  return ProcessHandle{reinterpret_cast<uintptr_t>(handle)};
}

// The program path as the command line's first word: quoted, unless the
// caller already quoted it.
std::wstring QuotedProgram(const std::wstring& program) {
  if (!program.empty() && program.front() == L'"') return program;
  return L"\"" + program + L"\"";
}

std::wstring UnquotedProgram(const std::wstring& program) {
  std::wstring bare = program;
  if (!bare.empty() && bare.front() == L'"') bare.erase(0, 1);
  if (!bare.empty() && bare.back() == L'"') bare.pop_back();
  return bare;
}

HANDLE CreateHidden(const std::wstring& program, const std::wstring& parameters,
                    const std::wstring& folder) {
  std::wstring command_line = QuotedProgram(program) + L" " + parameters;
  // Naming the program file as well keeps the system from searching for a
  // different program when the path has spaces in it.
  const std::wstring application = UnquotedProgram(program);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr,
                      nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup,
                      &info)) {
    return nullptr;
  }
  CloseHandle(info.hThread);
  return info.hProcess;
}

// The shell's default action, for programs CreateProcessW refuses (for
// example one that needs elevation).
HANDLE ShellStartHidden(const std::wstring& program,
                        const std::wstring& parameters,
                        const std::wstring& folder) {
  const std::wstring file = UnquotedProgram(program);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) return nullptr;
  return info.hProcess;
}

}  // namespace

ProcessHandle Win32ProcessRunner::Start(const std::string& program,
                                        const std::string& parameters,
                                        const std::string& working_folder) {
  const std::wstring wide_program = Widen(program);
  const std::wstring wide_parameters = Widen(parameters);
  const std::wstring folder = Widen(working_folder);
  HANDLE process = CreateHidden(wide_program, wide_parameters, folder);
  if (process == nullptr) {
    process = ShellStartHidden(wide_program, wide_parameters, folder);
  }
  return FromHandle(process);
}

bool Win32ProcessRunner::IsValid(ProcessHandle process) {
  DWORD flags = 0;
  return process.IsSet() && GetHandleInformation(AsHandle(process), &flags);
}

bool Win32ProcessRunner::IsRunning(ProcessHandle process) {
  return WaitForSingleObject(AsHandle(process), 0) == WAIT_TIMEOUT;
}

int32_t Win32ProcessRunner::ExitCode(ProcessHandle process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(AsHandle(process), &code)) return -1;
  return static_cast<int32_t>(code);
}

void Win32ProcessRunner::Terminate(ProcessHandle process) {
  TerminateProcess(AsHandle(process), 0xFFFFFFFFu);
}

void Win32ProcessRunner::Release(ProcessHandle process) {
  if (process.IsSet()) CloseHandle(AsHandle(process));
}
