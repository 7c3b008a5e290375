#include "engine/thumbnails/copies_folder.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "common/text.h"
#include "engine/core/copies_mark.h"
#include "engine/core/scan.h"
#include "engine/thumbnails/copy_names.h"
#include "platform/temporary_name.h"

namespace {

// The marker's first line; a later form of the marker gets another one.
constexpr std::string_view kSignature = "vistrane copies folder 1";
constexpr std::string_view kPageLine = "page ";
constexpr std::string_view kRunLine = "run ";
constexpr std::string_view kWritesLine = "writes ";

// The marker's next line. Saved again by an editor, or checked out by git
// on Windows, it ends its lines with "\r\n".
std::string_view MarkerLine(std::string_view* rest) {
  std::string_view line = SplitOff(rest, '\n');
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Takes the first line off a marker's text (after the byte order mark an
// editor may have put first); false when it is no marker of this program's.
bool TakeSignature(std::string_view* rest) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (StartsWith(*rest, kByteOrderMark)) {
    rest->remove_prefix(kByteOrderMark.size());
  }
  return MarkerLine(rest) == kSignature;
}

}  // namespace

// One page in place, or one run under way, and the copies it names.
struct CopiesMarkerEntry {
  bool run = false;
  uint64_t process = 0;  // runs only
  std::string page;      // pages only
  CopyNameSet names;
  bool operator==(const CopiesMarkerEntry&) const = default;
};

struct CopiesMarker {
  // How often it was written: a run that finds another count than it left
  // knows that another run was at work meanwhile.
  uint64_t writes = 0;
  std::vector<CopiesMarkerEntry> entries;
};

namespace {

using MarkerEntry = CopiesMarkerEntry;
using Marker = CopiesMarker;

// Digits only: the numbers are written by this program.
bool ReadCount(std::string_view digits, uint64_t* count) {
  if (digits.empty() || digits.size() > 18 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  *count = static_cast<uint64_t>(ReadInteger(digits));
  return true;
}

// A page's name may hold any byte but the separator; one line each, so
// line ends and the escape itself are written as %XX.
std::string EscapedName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '%') {
      out.push_back('%');
      out.push_back("0123456789ABCDEF"[c >> 4]);
      out.push_back("0123456789ABCDEF"[c & 0xF]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string UnescapedName(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 +
                                      HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// False when the text is no marker of this program's.
bool ParseMarker(std::string_view text, Marker* marker) {
  marker->entries.clear();
  marker->writes = 0;
  std::string_view rest = text;
  if (!TakeSignature(&rest)) return false;
  while (!rest.empty()) {
    const std::string_view line = MarkerLine(&rest);
    if (StartsWith(line, kPageLine)) {
      MarkerEntry entry;
      entry.page = UnescapedName(line.substr(kPageLine.size()));
      marker->entries.push_back(std::move(entry));
    } else if (StartsWith(line, kRunLine)) {
      MarkerEntry entry;
      entry.run = true;
      if (!ReadCount(line.substr(kRunLine.size()), &entry.process) ||
          entry.process == 0) {
        continue;
      }
      marker->entries.push_back(std::move(entry));
    } else if (StartsWith(line, kWritesLine)) {
      ReadCount(line.substr(kWritesLine.size()), &marker->writes);
    } else if (IsCopyName(line) && !marker->entries.empty()) {
      marker->entries.back().names.emplace(line);
    }
  }
  return true;
}

std::string MarkerText(const Marker& marker) {
  std::string text(kSignature);
  text.push_back('\n');
  text.append(kWritesLine)
      .append(std::to_string(marker.writes))
      .push_back('\n');
  for (const MarkerEntry& entry : marker.entries) {
    if (entry.run) {
      text.append(kRunLine).append(std::to_string(entry.process));
    } else {
      text.append(kPageLine).append(EscapedName(entry.page));
    }
    text.push_back('\n');
    // Sorted, so that the same copies give the same file.
    std::vector<std::string_view> names(entry.names.begin(), entry.names.end());
    std::sort(names.begin(), names.end());
    for (std::string_view name : names) text.append(name).push_back('\n');
  }
  return text;
}

std::string InFolder(char separator, const std::string& folder,
                     std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != separator) path.push_back(separator);
  return path.append(name);
}

std::string InFolder(const Platform& platform, const std::string& folder,
                     std::string_view name) {
  return InFolder(platform.Separator(), folder, name);
}

// A marker that is missing reads as an empty one: the folder was just
// made or is taken over. True when there was one to read.
bool ReadMarker(FileSystem& files, char separator, const std::string& folder,
                Marker* marker) {
  std::string text;
  const bool read =
      files.ReadFile(InFolder(separator, folder, kCopiesMarkerName), &text);
  if (!read || !ParseMarker(text, marker)) marker->entries.clear();
  return read;
}

// Written as every output file is, so a reader sees the old marker or the
// new one, never a part.
bool WriteMarker(Platform& platform, const std::string& folder, Marker& marker,
                 int* error_code) {
  ++marker.writes;
  std::unique_ptr<OutputFile> file = platform.Files().CreateOwnOutputFile(
      InFolder(platform, folder, kCopiesMarkerName));
  if (file->Write(MarkerText(marker)) && file->Commit()) return true;
  *error_code = file->ErrorCode();
  return false;
}

std::unique_ptr<FileLock> LockFolder(FileSystem& files, char separator,
                                     const std::string& folder,
                                     int* error_code) {
  return files.LockFile(InFolder(separator, folder, kCopiesLockName),
                        error_code);
}

// A run that ended without handing its copies over names nothing.
// True when one was dropped.
bool DropEndedRuns(const Platform& platform, Marker* marker) {
  return std::erase_if(marker->entries, [&](const MarkerEntry& entry) {
           return entry.run && !platform.ProcessMayRun(entry.process);
         }) > 0;
}

MarkerEntry& EntryOfRun(Marker* marker, uint64_t process) {
  for (MarkerEntry& entry : marker->entries) {
    if (entry.run && entry.process == process) return entry;
  }
  MarkerEntry entry;
  entry.run = true;
  entry.process = process;
  marker->entries.push_back(std::move(entry));
  return marker->entries.back();
}

// Two spellings of one page on a system that ignores letter case are one
// page; elsewhere "a.html" and "a.HTML" are two pages sharing a folder.
MarkerEntry& EntryOfPage(const Platform& platform, Marker* marker,
                         const std::string& page) {
  const std::string key = platform.ComparableName(page);
  for (MarkerEntry& entry : marker->entries) {
    if (!entry.run && platform.ComparableName(entry.page) == key) {
      entry.page = page;
      return entry;
    }
  }
  MarkerEntry entry;
  entry.page = page;
  marker->entries.push_back(std::move(entry));
  return marker->entries.back();
}

bool OthersAtWork(const Platform& platform, const Marker& marker) {
  return std::any_of(marker.entries.begin(), marker.entries.end(),
                     [&](const MarkerEntry& e) {
                       return e.run && e.process != platform.ProcessId();
                     });
}

// True when there was one.
bool RemoveRun(Marker* marker, uint64_t process) {
  return std::erase_if(marker->entries, [&](const MarkerEntry& entry) {
           return entry.run && entry.process == process;
         }) > 0;
}

}  // namespace

std::string WhereThePageLands(const Platform& platform,
                              std::string_view output_path) {
  FileIdentity identity;
  if (!platform.Files().IdentifyFile(output_path, &identity)) {
    return std::string(output_path);
  }
  const std::string folder = platform.Files().FolderOfFile(output_path);
  if (folder.empty() || identity.name.empty()) return std::string(output_path);
  return InFolder(platform, folder, identity.name);
}

CopiesFolderCheck OpenCopiesFolder(Platform& platform,
                                   std::string_view output_path,
                                   CopiesFolder* folder, int* error_code) {
  *error_code = 0;
  // A device or a pipe has no folder a browser could find copies in.
  if (platform.Files().FolderOfFile(output_path).empty()) {
    return CopiesFolderCheck::kNoPlace;
  }
  const std::string lands = WhereThePageLands(platform, output_path);
  folder->path = CopiesFolderOf(lands);
  folder->page = std::string(LastPathComponent(lands));
  folder->fromPage =
      std::string(LastPathComponent(folder->path)) + platform.Separator();

  const auto unreachable = [&] {
    if (platform.Files().IsLinkToNowhere(folder->path)) {
      return CopiesFolderCheck::kLinkToNowhere;
    }
    // A folder that cannot be listed is never written into: nothing of
    // its own would be known.
    if (*error_code == 0) *error_code = -1;
    return CopiesFolderCheck::kFailed;
  };
  if (!platform.Files().CreateFolder(folder->path, error_code))
    return unreachable();
  // A run that starts beside this one may make the folder and mark it
  // between the two looks below: the marker found by the listing is then
  // read again.
  for (int look = 0; look < 2; ++look) {
    // The marker alone tells a folder of the engine's, without a listing.
    std::string text;
    if (platform.Files().ReadFile(
            InFolder(platform, folder->path, kCopiesMarkerName), &text)) {
      // A file of the marker's name that is no marker proves nothing.
      std::string_view rest = text;
      return TakeSignature(&rest) ? CopiesFolderCheck::kReady
                                  : CopiesFolderCheck::kNotOurs;
    }
    // On Windows a link to a folder that is gone still reads as a folder,
    // so only its listing fails.
    FolderListing listing;
    if (!platform.Files().ListFolder(folder->path, &listing))
      return unreachable();
    switch (KindOfCopiesFolder(listing)) {
      case CopiesFolderKind::kOnlyCopies:
        return CopiesFolderCheck::kReady;
      case CopiesFolderKind::kOther:
        return CopiesFolderCheck::kNotOurs;
      case CopiesFolderKind::kMarked:
        break;
    }
  }
  // Listed twice and never readable: nothing shows it is the engine's.
  return CopiesFolderCheck::kNotOurs;
}

namespace {

// ListCopiesFolder once the lock is taken.
void ListLockedFolder(FileSystem& files, char separator, CopiesFolder* folder,
                      std::unique_ptr<FileLock> lock) {
  Marker marker;
  folder->marked = ReadMarker(files, separator, folder->path, &marker);
  // Listed once, under the lock: a copy seen here stays until this run is
  // done. Listed before the marker is written, the folder is known to
  // hold no leftovers, which spares the marker's writer a listing.
  FolderListing listing;
  files.ListFolder(folder->path, &listing);
  folder->listed.clear();
  folder->listed.reserve(listing.entries.size());
  bool leftovers = false;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    if (listing.entries[i].is_folder) continue;
    const std::string_view name = listing.Name(i);
    if (IsCopyName(name)) {
      folder->listed.emplace(name);
    } else if (IsAnyTemporaryName(name)) {
      leftovers = true;
    }
  }
  // What killed runs left; a live writer's file stays.
  if (leftovers) files.RemoveLeftoverTemporaries(folder->path);
  folder->markerWrites = marker.writes;
  folder->heldLock = std::move(lock);
  folder->heldMarker = std::make_shared<CopiesMarker>(std::move(marker));
}

}  // namespace

bool ListCopiesFolder(FileSystem& files, char separator, CopiesFolder* folder,
                      std::string* failed_path, int* error_code) {
  *failed_path = InFolder(separator, folder->path, kCopiesLockName);
  std::unique_ptr<FileLock> lock =
      LockFolder(files, separator, folder->path, error_code);
  if (lock == nullptr) return false;
  ListLockedFolder(files, separator, folder, std::move(lock));
  return true;
}

bool CopiesFolderStillListed(const FileSystem& files, char separator,
                             const CopiesFolder& folder) {
  return folder.marked ? files.FileExists(InFolder(separator, folder.path,
                                                   kCopiesMarkerName))
                       : files.FolderExists(folder.path);
}

class CopiesListing {
 public:
  // The thread takes the lock only when it is free: a run that waited for
  // another's behind its scan would wait even when it ends without copies
  // (no pictures found, the page one of them). A busy folder is listed by
  // the thread that finishes the listing, as it is when none began it.
  CopiesListing(FileSystem& files, char separator, CopiesFolder* folder)
      : files_(files), separator_(separator), folder_(folder), thread_([this] {
          failed_path_ = InFolder(separator_, folder_->path, kCopiesLockName);
          std::unique_ptr<FileLock> lock =
              files_.TryLockFile(failed_path_, &error_code_);
          // Any failure here is left to the waiting lock, which reports
          // its own: systems differ on how a busy lock is refused.
          if (lock == nullptr) {
            busy_ = true;
            return;
          }
          ListLockedFolder(files_, separator_, folder_, std::move(lock));
          listed_ = true;
        }) {}
  ~CopiesListing() { Wait(); }
  CopiesListing(const CopiesListing&) = delete;
  CopiesListing& operator=(const CopiesListing&) = delete;

  bool Finish(std::string* failed_path, int* error_code) {
    Wait();
    if (busy_) {
      return ListCopiesFolder(files_, separator_, folder_, failed_path,
                              error_code);
    }
    *failed_path = failed_path_;
    *error_code = error_code_;
    return listed_;
  }

 private:
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

  FileSystem& files_;
  const char separator_;
  CopiesFolder* const folder_;
  // Written by the thread, read once it has ended.
  bool listed_ = false;
  bool busy_ = false;
  int error_code_ = 0;
  std::string failed_path_;
  std::thread thread_;  // last: it starts once the slots above exist
};

void StartCopiesListing(FileSystem& files, char separator,
                        CopiesFolder* folder) {
  folder->listing = std::make_shared<CopiesListing>(files, separator, folder);
}

bool FinishCopiesListing(CopiesFolder* folder, std::string* failed_path,
                         int* error_code) {
  const std::shared_ptr<CopiesListing> listing = std::move(folder->listing);
  return listing->Finish(failed_path, error_code);
}

bool OpenExistingCopiesFolder(Platform& platform, std::string_view output_path,
                              CopiesFolder* folder) {
  // One file system reader reads one thing at a time.
  if (platform.Files().FolderReaders() <= 1 ||
      platform.Files().FolderOfFile(output_path).empty() ||
      !platform.Files().FolderExists(
          CopiesFolderOf(WhereThePageLands(platform, output_path)))) {
    return false;
  }
  CopiesFolder opened;
  int error_code = 0;
  if (OpenCopiesFolder(platform, output_path, &opened, &error_code) !=
      CopiesFolderCheck::kReady) {
    return false;
  }
  *folder = std::move(opened);
  StartCopiesListing(platform.Files(), platform.Separator(), folder);
  return true;
}

bool ReserveCopies(Platform& platform, CopiesFolder* folder,
                   const CopyNameSet& names, std::string* failed_path,
                   int* error_code) {
  if (folder->heldLock == nullptr &&
      !ListCopiesFolder(platform.Files(), platform.Separator(), folder,
                        failed_path, error_code)) {
    return false;
  }
  *failed_path = InFolder(platform, folder->path, kCopiesMarkerName);
  const bool all_there = std::all_of(
      names.begin(), names.end(),
      [&](const std::string& name) { return folder->listed.count(name) > 0; });
  // Nothing to make: the lock is kept until the page is in place, so no
  // run can remove a copy meanwhile and no reservation is written.
  if (all_there) return true;
  const std::shared_ptr<FileLock> lock = std::move(folder->heldLock);
  const std::shared_ptr<CopiesMarker> held = std::move(folder->heldMarker);
  Marker& marker = *held;
  DropEndedRuns(platform, &marker);
  EntryOfRun(&marker, platform.ProcessId()).names = names;
  if (!WriteMarker(platform, folder->path, marker, error_code)) return false;
  folder->markerWrites = marker.writes;
  return true;
}

bool PlacePageAndCopies(Platform& platform, CopiesFolder& folder,
                        const CopyNameSet& names,
                        const std::function<bool()>& place_page, bool* placed,
                        std::string* failed_path, int* error_code) {
  *placed = false;
  std::shared_ptr<FileLock> lock = std::move(folder.heldLock);
  // The lock was kept because every copy was listed already: a folder that
  // listed no more than these holds nothing to remove.
  const bool only_these_listed =
      lock != nullptr && folder.listed.size() == names.size();
  Marker marker;
  bool others_at_work = false;
  if (lock != nullptr) {
    marker = std::move(*folder.heldMarker);
    folder.heldMarker.reset();
  } else {
    *failed_path = InFolder(platform, folder.path, kCopiesLockName);
    lock = LockFolder(platform.Files(), platform.Separator(), folder.path,
                      error_code);
    if (lock == nullptr) return false;
    ReadMarker(platform.Files(), platform.Separator(), folder.path, &marker);
    others_at_work = marker.writes != folder.markerWrites;
  }
  *failed_path = InFolder(platform, folder.path, kCopiesMarkerName);
  // Until the new page is in place either page may stand, so the record
  // names the copies of both.
  MarkerEntry* page = &EntryOfPage(platform, &marker, folder.page);
  const size_t before = page->names.size();
  page->names.insert(names.begin(), names.end());
  bool changed = page->names.size() != before;
  // It holds them all now, so it names only them when it is no larger.
  const bool names_only_these = page->names.size() == names.size();
  if (changed && !WriteMarker(platform, folder.path, marker, error_code)) {
    return false;
  }

  *placed = place_page();
  if (*placed) {
    page = &EntryOfPage(platform, &marker, folder.page);
    if (!names_only_these) {
      page->names = names;
      changed = true;
    }
  }
  changed |= RemoveRun(&marker, platform.ProcessId());
  changed |= DropEndedRuns(platform, &marker);
  // Without the new marker the copies stay: the old one still names what
  // it named, and a later run removes them. A run over an unchanged
  // folder changes nothing in it.
  int ignored = 0;
  if (changed && !WriteMarker(platform, folder.path, marker, &ignored)) {
    return true;
  }
  const auto named = [&](const std::string& name) {
    return std::any_of(
        marker.entries.begin(), marker.entries.end(),
        [&](const MarkerEntry& entry) { return entry.names.count(name) > 0; });
  };
  const auto remove_unnamed = [&](const CopyNameSet& candidates) {
    for (const std::string& name : candidates) {
      if (!named(name)) {
        platform.Files().RemoveFile(InFolder(platform, folder.path, name));
      }
    }
  };
  // Alone on the folder, what this run listed and what it made are all
  // there is. When another run wrote the marker meanwhile, or is at work
  // still, it may have made copies since, which only a new listing shows
  // once no one names them.
  if (others_at_work || OthersAtWork(platform, marker)) {
    FolderListing listing;
    platform.Files().ListFolder(folder.path, &listing);
    CopyNameSet present;
    for (size_t i = 0; i < listing.entries.size(); ++i) {
      if (!listing.entries[i].is_folder && IsCopyName(listing.Name(i))) {
        present.emplace(listing.Name(i));
      }
    }
    remove_unnamed(present);
  } else if (!only_these_listed) {
    // This run's own copies are all named by its page's record, whether
    // the page was placed or not.
    remove_unnamed(folder.listed);
  }
  return true;
}
