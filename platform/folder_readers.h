// How many threads of the engine work at once: the scan's folder readers
// and the thumbnail stage's copy workers. The stages run one after the
// other, so one limit keeps the machine from being oversubscribed.
#pragma once

#include "platform/user_environment.h"

// From the core count, between 8 and 16: the work mostly waits on a disk
// or a share, so even a small machine gains from 8 requests in flight, and
// past 16 a share answers no faster. A copy waits on reading its picture
// too before it decodes.
unsigned SharedWorkerLimit();

// The scan's folder readers: SharedWorkerLimit(), or the number the test
// suites set in VISTRANE_FOLDER_READERS (1 reads one folder at a time, in
// the scan's own thread) to compare both walks.
unsigned FolderReadersFor(const EnvironmentLookup& lookup);
