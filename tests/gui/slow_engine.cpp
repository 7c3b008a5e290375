// Test-only stand-in for the engine: notes its process id in the working
// folder and then runs far longer than any test waits, so the front end has
// a live run to end.
#include <windows.h>

#include <cstdio>

int main() {
  FILE* note = std::fopen("slow-engine.pid", "w");
  if (note != nullptr) {
    std::fprintf(note, "%lu", GetCurrentProcessId());
    std::fclose(note);
  }
  Sleep(120000);
  return 0;
}
