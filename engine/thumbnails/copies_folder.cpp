#include "engine/thumbnails/copies_folder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/text.h"
#include "engine/core/copies_mark.h"
#include "engine/core/scan.h"
#include "engine/thumbnails/copy_names.h"

namespace {

// The marker's first line; a later form of the marker gets another one.
constexpr std::string_view kSignature = "vistrane copies folder 1";
constexpr std::string_view kPageLine = "page ";
constexpr std::string_view kRunLine = "run ";

// One page in place, or one run under way, and the copies it names.
struct MarkerEntry {
  bool run = false;
  uint64_t process = 0;  // runs only
  std::string page;      // pages only
  CopyNameSet names;
};

struct Marker {
  std::vector<MarkerEntry> entries;
};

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
  std::string_view rest = text;
  if (SplitOff(&rest, '\n') != kSignature) return false;
  while (!rest.empty()) {
    const std::string_view line = SplitOff(&rest, '\n');
    if (StartsWith(line, kPageLine)) {
      MarkerEntry entry;
      entry.page = UnescapedName(line.substr(kPageLine.size()));
      marker->entries.push_back(std::move(entry));
    } else if (StartsWith(line, kRunLine)) {
      MarkerEntry entry;
      entry.run = true;
      // Digits only: the id is written by this program.
      const std::string_view digits = line.substr(kRunLine.size());
      if (digits.empty() ||
          digits.find_first_not_of("0123456789") != std::string_view::npos) {
        continue;
      }
      const int64_t process = ReadInteger(digits);
      if (process <= 0) continue;
      entry.process = static_cast<uint64_t>(process);
      marker->entries.push_back(std::move(entry));
    } else if (IsCopyName(line) && !marker->entries.empty()) {
      marker->entries.back().names.emplace(line);
    }
  }
  return true;
}

std::string MarkerText(const Marker& marker) {
  std::string text(kSignature);
  text.push_back('\n');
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

std::string InFolder(const Platform& platform, const std::string& folder,
                     std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != platform.Separator()) {
    path.push_back(platform.Separator());
  }
  return path.append(name);
}

// A marker that is missing reads as an empty one: the folder was just
// made or is taken over.
void ReadMarker(Platform& platform, const std::string& folder, Marker* marker) {
  std::string text;
  if (!platform.ReadFile(InFolder(platform, folder, kCopiesMarkerName),
                         &text) ||
      !ParseMarker(text, marker)) {
    marker->entries.clear();
  }
}

// Written as every output file is, so a reader sees the old marker or the
// new one, never a part.
bool WriteMarker(Platform& platform, const std::string& folder,
                 const Marker& marker, int* error_code) {
  std::unique_ptr<OutputFile> file =
      platform.CreateOutputFile(InFolder(platform, folder, kCopiesMarkerName));
  if (file->Write(MarkerText(marker)) && file->Commit()) return true;
  *error_code = file->ErrorCode();
  return false;
}

std::unique_ptr<FileLock> LockFolder(Platform& platform,
                                     const std::string& folder,
                                     int* error_code) {
  return platform.LockFile(InFolder(platform, folder, kCopiesLockName),
                           error_code);
}

// A run that ended without handing its copies over names nothing.
void DropEndedRuns(const Platform& platform, Marker* marker) {
  std::erase_if(marker->entries, [&](const MarkerEntry& entry) {
    return entry.run && !platform.ProcessMayRun(entry.process);
  });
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

void RemoveRun(Marker* marker, uint64_t process) {
  std::erase_if(marker->entries, [&](const MarkerEntry& entry) {
    return entry.run && entry.process == process;
  });
}

}  // namespace

std::string WhereThePageLands(const Platform& platform,
                              std::string_view output_path) {
  FileIdentity identity;
  if (!platform.IdentifyFile(output_path, &identity)) {
    return std::string(output_path);
  }
  const std::string folder = platform.FolderOfFile(output_path);
  if (folder.empty() || identity.name.empty()) return std::string(output_path);
  return InFolder(platform, folder, identity.name);
}

CopiesFolderCheck OpenCopiesFolder(Platform& platform,
                                   std::string_view output_path,
                                   CopiesFolder* folder, int* error_code) {
  *error_code = 0;
  // A device or a pipe has no folder a browser could find copies in.
  if (platform.FolderOfFile(output_path).empty()) {
    return CopiesFolderCheck::kNoPlace;
  }
  const std::string lands = WhereThePageLands(platform, output_path);
  folder->path = CopiesFolderOf(lands);
  folder->page = std::string(LastPathComponent(lands));
  folder->fromPage =
      std::string(LastPathComponent(folder->path)) + platform.Separator();

  // On Windows a link to a folder that is gone still reads as a folder,
  // so only its listing fails.
  FolderListing listing;
  if (!platform.CreateFolder(folder->path, error_code) ||
      !platform.ListFolder(folder->path, &listing)) {
    if (platform.IsLinkToNowhere(folder->path)) {
      return CopiesFolderCheck::kLinkToNowhere;
    }
    // A folder that cannot be listed is never written into: nothing of
    // its own would be known.
    if (*error_code == 0) *error_code = -1;
    return CopiesFolderCheck::kFailed;
  }
  switch (KindOfCopiesFolder(listing)) {
    case CopiesFolderKind::kOnlyCopies:
      return CopiesFolderCheck::kReady;
    case CopiesFolderKind::kMarked: {
      std::string text;
      Marker marker;
      // A file of the marker's name that is no marker proves nothing.
      return platform.ReadFile(
                 InFolder(platform, folder->path, kCopiesMarkerName), &text) &&
                     ParseMarker(text, &marker)
                 ? CopiesFolderCheck::kReady
                 : CopiesFolderCheck::kNotOurs;
    }
    case CopiesFolderKind::kOther:
      break;
  }
  return CopiesFolderCheck::kNotOurs;
}

bool ReserveCopies(Platform& platform, const CopiesFolder& folder,
                   const CopyNameSet& names, CopyNameSet* present,
                   std::string* failed_path, int* error_code) {
  *failed_path = InFolder(platform, folder.path, kCopiesLockName);
  std::unique_ptr<FileLock> lock =
      LockFolder(platform, folder.path, error_code);
  if (lock == nullptr) return false;
  *failed_path = InFolder(platform, folder.path, kCopiesMarkerName);
  Marker marker;
  ReadMarker(platform, folder.path, &marker);
  DropEndedRuns(platform, &marker);
  EntryOfRun(&marker, platform.ProcessId()).names = names;
  if (!WriteMarker(platform, folder.path, marker, error_code)) return false;
  // Listed under the lock: a copy seen here stays until this run is done.
  platform.RemoveLeftoverTemporaries(folder.path);
  FolderListing listing;
  platform.ListFolder(folder.path, &listing);
  present->clear();
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    if (!listing.entries[i].is_folder) present->emplace(listing.Name(i));
  }
  return true;
}

bool CopiesHandover::Begin(Platform& platform, const CopiesFolder& folder,
                           const CopyNameSet& names, int* error_code) {
  platform_ = &platform;
  folder_ = &folder;
  names_ = &names;
  lock_ = LockFolder(platform, folder.path, error_code);
  if (lock_ == nullptr) return false;
  Marker marker;
  ReadMarker(platform, folder.path, &marker);
  MarkerEntry& page = EntryOfPage(platform, &marker, folder.page);
  const size_t before = page.names.size();
  page.names.insert(names.begin(), names.end());
  if (page.names.size() == before) return true;
  return WriteMarker(platform, folder.path, marker, error_code);
}

void CopiesHandover::Finish(bool page_placed) {
  if (lock_ == nullptr) return;
  Platform& platform = *platform_;
  const std::string& path = folder_->path;
  Marker marker;
  ReadMarker(platform, path, &marker);
  if (page_placed) {
    EntryOfPage(platform, &marker, folder_->page).names = *names_;
  }
  RemoveRun(&marker, platform.ProcessId());
  DropEndedRuns(platform, &marker);
  CopyNameSet named;
  for (const MarkerEntry& entry : marker.entries) {
    named.insert(entry.names.begin(), entry.names.end());
  }
  int error_code = 0;
  // Without the new marker the copies stay: an old marker still names
  // what it named, and a later run removes them.
  if (WriteMarker(platform, path, marker, &error_code)) {
    FolderListing listing;
    platform.ListFolder(path, &listing);
    for (size_t i = 0; i < listing.entries.size(); ++i) {
      const std::string_view name = listing.Name(i);
      if (listing.entries[i].is_folder || !IsCopyName(name)) continue;
      if (named.count(std::string(name)) > 0) continue;
      platform.RemoveFile(InFolder(platform, path, name));
    }
  }
  lock_.reset();
}
