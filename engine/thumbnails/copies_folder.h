// The folder of copies beside a page is the engine's own, and the engine
// knows it: a marker in it says so and records, for each page in place,
// the copies that page names, and for each run under way the copies it
// will name. Only copies no page in place and no live run names are ever
// removed, and a folder of that name the engine did not make is refused
// with nothing in it touched. Runs on one folder take turns by a lock for
// the short steps that read and write the marker; the copies themselves
// are made outside it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/platform.h"

using CopyNameSet = std::unordered_set<std::string>;

// The marker as a run read it, kept while the run holds the folder's lock.
struct CopiesMarker;

// A listing under the folder's lock under way on a thread of its own.
class CopiesListing;

// Where a page's copies go and how the marker knows the page.
struct CopiesFolder {
  std::string path;  // the folder beside the file the page lands in
  std::string page;  // that file's own name
  // The folder's own name and the separator: how a copy's path from the
  // page's folder starts.
  std::string fromPage;
  // The copies it held when this run reserved its own, under the lock,
  // and the marker's count of writes then.
  CopyNameSet listed;
  uint64_t markerWrites = 0;
  bool marked = false;  // the marker was there when it was listed
  // The lock is held from the listing on, with the marker as it was read:
  // until the reservation is written, or, when every copy was there
  // already, until the page is in place.
  std::shared_ptr<FileLock> heldLock;
  std::shared_ptr<CopiesMarker> heldMarker;
  // Set by StartCopiesListing until the thumbnail stage takes it over;
  // last, so that its thread ends before the members it writes go.
  std::shared_ptr<CopiesListing> listing;
};

// The page replaces what a link at its path points to, so its folder of
// copies goes beside that file, where the page's own addresses lead.
std::string WhereThePageLands(const Platform& platform,
                              std::string_view output_path);

enum class CopiesFolderCheck {
  kReady,          // made now, or the engine's (marked, or only copies)
  kNoPlace,        // the page is no file in a folder: a device, a pipe
  kNotOurs,        // a folder of that name holds what the engine did not make
  kLinkToNowhere,  // a link of that name leads nowhere
  kFailed,         // it could not be made; *error_code says why
};

// Finds the folder for the page at `output_path`, makes it when missing
// and checks that an existing one is the engine's. Nothing is written into
// a folder that is not.
CopiesFolderCheck OpenCopiesFolder(Platform& platform,
                                   std::string_view output_path,
                                   CopiesFolder* folder, int* error_code);

// For a run over a folder that has its copies already: when the folder of
// copies for the page at `output_path` is there and is the engine's,
// opens it as OpenCopiesFolder does and starts its listing, so that the
// scan runs meanwhile. False, with *folder as it was, otherwise (the run
// then opens the folder after the scan, where a folder not yet there is
// made only for a page that takes no picture's place).
bool OpenExistingCopiesFolder(Platform& platform, std::string_view output_path,
                              CopiesFolder* folder);

// Takes the folder's lock and lists once which copies the folder holds
// (folder->listed), removing what killed runs left; the lock stays held
// in *folder. Only the file system is used, so any thread may run it while
// the caller leaves *folder alone. False when the lock cannot be taken;
// *failed_path and *error_code then say which file and why.
bool ListCopiesFolder(FileSystem& files, char separator, CopiesFolder* folder,
                      std::string* failed_path, int* error_code);

// False when the folder listed by ListCopiesFolder has since been removed
// or emptied (by hand: runs take the lock first), as its marker's absence
// shows; so is an unmarked one that is gone.
bool CopiesFolderStillListed(const FileSystem& files, char separator,
                             const CopiesFolder& folder);

// ListCopiesFolder on a thread of its own, so that the run can do other
// work meanwhile; when another run holds the lock, the thread leaves the
// listing to FinishCopiesListing, so a run that never finishes it (one
// that ends without copies) never waits for another; nothing of *folder but its
// listing may be touched until FinishCopiesListing. A folder whose listing is
// never finished has it finished when it goes.
void StartCopiesListing(FileSystem& files, char separator,
                        CopiesFolder* folder);
// Waits for the listing StartCopiesListing began and answers as
// ListCopiesFolder; the folder no longer holds it then.
bool FinishCopiesListing(CopiesFolder* folder, std::string* failed_path,
                         int* error_code);

// Records `names` as this run's, so that no other run removes them until
// this run's page is in place, listing the folder first unless
// ListCopiesFolder did. False when the marker cannot be written;
// *failed_path and *error_code then say which file and why.
bool ReserveCopies(Platform& platform, CopiesFolder* folder,
                   const CopyNameSet& names, std::string* failed_path,
                   int* error_code);

// Puts the page in place (`place_page`, true when it did) and hands the
// folder over to it in one turn of the folder's lock: the page's record
// becomes the copies it names, this run's reservation goes, and so do the
// copies no page in place and no live run names. So between runs on one
// folder the page in place never names a copy that is gone. False, with
// the page not written, when the marker could not be written before it.
bool PlacePageAndCopies(Platform& platform, CopiesFolder& folder,
                        const CopyNameSet& names,
                        const std::function<bool()>& place_page, bool* placed,
                        std::string* failed_path, int* error_code);
