#include "engine/core/scan.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/text.h"
#include "engine/core/console.h"
#include "engine/core/copies_mark.h"
#include "engine/core/folder_read_ahead.h"
#include "engine/core/output_target.h"

namespace {

struct IdentityHash {
  size_t operator()(const FolderIdentity& id) const {
    return std::hash<uint64_t>()(id.index * 1000003u ^ id.volume);
  }
};

// One folder on the current descent path: its listing and how far we got.
struct ScanFrame {
  std::string relative;  // "" at the top, else ends with the separator
  FolderListing listing;
  size_t next = 0;
  bool logged = false;
};

// Each folder is scanned once, where the walk first reaches it. A folder
// is known by its identity; where the system gives none it can trust, by
// its path with the links resolved; where neither is known it is always
// scanned.
class EnteredFolders {
 public:
  explicit EnteredFolders(const Platform& platform) : platform_(platform) {}

  bool FirstVisit(const FolderListing& listing) {
    // Index 0 is what some shares report for every file; it says nothing.
    if (listing.identity.known && listing.identity.index != 0) {
      return identities_.insert(listing.identity).second;
    }
    if (listing.resolved_path.empty()) return true;
    return paths_.insert(platform_.ComparableName(listing.resolved_path))
        .second;
  }

 private:
  const Platform& platform_;
  std::unordered_set<FolderIdentity, IdentityHash> identities_;
  std::unordered_set<std::string> paths_;
};

// Lower-cases an extension; most are ASCII and need no system call. One
// pass that maps and checks together: this runs for every file listed.
void LowerExtension(Platform& platform, std::string_view extension,
                    std::string* out) {
  out->resize(extension.size());
  char* lowered = out->data();
  unsigned char high_bits = 0;
  for (size_t i = 0; i < extension.size(); ++i) {
    const char c = extension[i];
    high_bits |= static_cast<unsigned char>(c);
    lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (high_bits >= 0x80) *out = platform.LowerCase(extension);
}

// Whether an extension is one of those asked for. Files of a folder mostly
// share their extension, so the answer for the one before is kept.
class ExtensionFilter {
 public:
  explicit ExtensionFilter(EngineState& engine) : engine_(engine) {}

  bool Wanted(std::string_view extension) {
    LowerExtension(*engine_.platform, extension, &lowered_);
    if (!known_ || lowered_ != last_) {
      last_ = lowered_;
      known_ = true;
      wanted_ = engine_.extensions.count(lowered_) != 0;
    }
    return wanted_;
  }

 private:
  EngineState& engine_;
  std::string lowered_;
  std::string last_;
  bool known_ = false;
  bool wanted_ = false;
};

}  // namespace

bool SourceDirExists(EngineState& engine, std::string_view path,
                     FolderListing* listing) {
  if (path.empty()) return false;
  // A listing kept for the scan is made of the path as the scan would list
  // it: a drive root ("C:\") without its separator names another folder.
  if (listing != nullptr)
    return engine.platform->Files().ListFolder(path, listing);
  std::string_view folder = path;
  if (IsFolderSeparator(folder.back(), engine.Separator())) {
    folder.remove_suffix(1);
  }
  // The file-system root is its own separator; keep it.
  if (folder.empty()) folder = path;
  FolderListing ignored;
  return engine.platform->Files().ListFolder(folder, &ignored);
}

int ParseExtensionList(EngineState& engine, std::string_view list) {
  engine.extensions.clear();
  int count = 0;
  std::string_view rest = list;
  while (!rest.empty()) {
    std::string_view item = TrimSpaces(SplitOff(&rest, ','));
    if (item.empty()) continue;
    if (item.front() == '.') item.remove_prefix(1);
    engine.extensions.insert(engine.platform->LowerCase(item));
    ++count;
  }
  return count;
}

std::string_view ExtensionOf(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string_view();
  std::string_view extension = name.substr(dot + 1);
  if (extension.find(' ') != std::string_view::npos) return std::string_view();
  return extension;
}

bool ScanImages(EngineState& engine, std::string_view relative_folder,
                FolderListing* top_listing) {
  Platform& platform = *engine.platform;
  const std::string& source = engine.options.sourceDir;
  const char separator = engine.Separator();

  // An explicit stack instead of recursion: a very deep tree cannot
  // overflow the call stack.
  std::vector<ScanFrame> stack;
  // A link back to an ancestor would make the walk endless, and links that
  // fan out (two links per level to the next) would list the same images
  // exponentially often.
  EnteredFolders entered(platform);

  stack.emplace_back();
  stack.back().relative = std::string(relative_folder);
  if (top_listing != nullptr) {
    stack.back().listing = std::move(*top_listing);
  } else if (!platform.Files().ListFolder(source + stack.back().relative,
                                          &stack.back().listing)) {
    return false;
  }
  entered.FirstVisit(stack.back().listing);

  ReadAheadLimits limits;
  limits.readers = platform.Files().FolderReaders();
  FolderReadAhead read_ahead(platform.Files(), source, separator, limits);
  read_ahead.Enter(stack.back().relative, stack.back().listing);

  ExtensionFilter filter(engine);
  while (!stack.empty()) {
    ScanFrame& frame = stack.back();
    if (frame.next >= frame.listing.entries.size()) {
      read_ahead.Leave();
      stack.pop_back();
      continue;
    }
    const size_t index = frame.next++;
    const std::string_view name = frame.listing.Name(index);
    if (name == "." || name == "..") continue;

    if (frame.listing.entries[index].is_folder) {
      ScanFrame child;
      // An unreadable subfolder is skipped without a message.
      if (!read_ahead.Take(&child.listing)) continue;
      // A folder of copies is the page's, not the user's: whichever page
      // made it, its copies are never pictures of the tree.
      if (IsCopiesFolder(name, frame.listing.entries[index].is_link,
                         child.listing) ||
          !entered.FirstVisit(child.listing)) {
        continue;
      }
      child.relative.reserve(frame.relative.size() + name.size() + 1);
      child.relative.append(frame.relative).append(name).push_back(separator);
      read_ahead.Enter(child.relative, child.listing);
      stack.push_back(std::move(child));  // invalidates `frame`
      continue;
    }

    const std::string_view extension = ExtensionOf(name);
    if (extension.empty() || !filter.Wanted(extension)) continue;
    if (!frame.logged && !engine.options.quiet) {
      frame.logged = true;
      LogLine(engine, engine.Text(Msg::ScanFolder) +
                          (frame.relative.empty() ? std::string("(root)")
                                                  : frame.relative));
    }
    NoteListedImage(engine, frame.listing, index, engine.images.size());
    std::string entry;
    entry.reserve(frame.relative.size() + name.size());
    entry.append(frame.relative).append(name);
    engine.images.push_back(std::move(entry));
  }
  return true;
}

std::string ExtensionStatistics(EngineState& engine,
                                const std::vector<ImageEntry>& images) {
  std::vector<std::pair<std::string, size_t>> counts;
  std::unordered_map<std::string, size_t> slot;
  std::string lowered;
  size_t last_slot = 0;
  for (const ImageEntry& image : images) {
    LowerExtension(*engine.platform, ExtensionOf(LastPathComponent(image)),
                   &lowered);
    // Images of a folder mostly share their extension.
    if (last_slot < counts.size() && counts[last_slot].first == lowered) {
      ++counts[last_slot].second;
      continue;
    }
    auto found = slot.find(lowered);
    if (found == slot.end()) {
      last_slot = counts.size();
      slot.emplace(lowered, counts.size());
      counts.emplace_back(lowered, 1);
    } else {
      last_slot = found->second;
      ++counts[found->second].second;
    }
  }
  std::string line;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) line.append(", ");
    line.append(counts[i].first)
        .append(": ")
        .append(std::to_string(counts[i].second));
  }
  line.append(" (")
      .append(engine.Text(Msg::TotalFiles))
      .append(" ")
      .append(std::to_string(images.size()))
      .append(")");
  return line;
}
