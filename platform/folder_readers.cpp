/*
 * Derives thread counts from the processor, letting an in-range environment value override the
 * folder readers' count.
 */
#include "platform/folder_readers.h"

#include <algorithm>
#include <thread>

#include "common/text.h"

unsigned SharedWorkerLimit() {
  const unsigned cores = std::thread::hardware_concurrency();
  // An undetectable core count comes back as 0 and is raised to 8.
  return std::clamp(cores, 8u, 16u);
}

unsigned FolderReadersFor(const EnvironmentLookup& lookup) {
  if (const char* forced = lookup("VISTRANE_FOLDER_READERS")) {
    const int64_t readers = ReadInteger(forced);
    if (readers >= 1 && readers <= 64) {
      return static_cast<unsigned>(readers);
    }
  }
  return SharedWorkerLimit();
}
