// Test-only stand-in for the engine: notes its process id in the working
// folder, reports a scan the way the engine logs one (the total when the
// test says so), and then runs far longer than any test waits, so the front
// end has a live run to watch and to end.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

int main() {
  FILE* note = std::fopen("slow-engine.pid", "w");
  if (note != nullptr) {
    std::fprintf(note, "%lu", GetCurrentProcessId());
    std::fclose(note);
  }
  for (const char* folder :
       {"C:\\Photos\\", "C:\\Photos\\a\\", "C:\\Photos\\b\\"}) {
    std::printf("[2024-05-01 14:03:59] Scanning: %s\n", folder);
  }
  std::fflush(stdout);
  // The total comes once the test has seen the folder count (it leaves a
  // file "slow-engine.go"), however slow the machine, or after a minute.
  for (int waited = 0; waited < 600; ++waited) {
    if (GetFileAttributesW(L"slow-engine.go") != INVALID_FILE_ATTRIBUTES) {
      break;
    }
    Sleep(100);
  }
  std::printf(
      "[2024-05-01 14:04:02] Scan complete. Total files found: "
      "12345\n");
  std::fflush(stdout);
  Sleep(120000);
  return 0;
}
