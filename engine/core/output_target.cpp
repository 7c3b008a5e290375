#include "engine/core/output_target.h"

#include <string>
#include <vector>

#include "common/text.h"

namespace {

// The last name of a path, split the way the platform splits it: on POSIX
// a backslash is part of a name.
std::string_view FileNameOf(std::string_view path, char separator) {
  size_t i = path.size();
  while (i > 0 && !IsFolderSeparator(path[i - 1], separator)) --i;
  return path.substr(i);
}

// `upper` is upper case already; runs for every image, so no copies.
bool SameAsciiIgnoringCase(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// The names of the page's file, folded so that a name differing only in
// letter case matches too: whether it is the same file is then asked of
// the system, which knows the volume's case rule (FAT and exFAT ignore
// case on every system).
class FileNames {
 public:
  FileNames(const Platform& platform, std::string_view given,
            const FileIdentity& target)
      : platform_(platform) {
    Add(given);
    Add(target.name);
    for (const std::string& name : target.all_names) Add(name);
  }

  bool Matches(std::string_view name) const {
    if (IsAscii(name)) {
      for (const std::string& ascii : ascii_) {
        if (SameAsciiIgnoringCase(name, ascii)) return true;
      }
      return false;
    }
    const std::string folded = platform_.UpperCase(name);
    for (const std::string& other : other_) {
      if (other == folded) return true;
    }
    return false;
  }

 private:
  void Add(std::string_view name) {
    if (name.empty()) return;
    (IsAscii(name) ? ascii_ : other_).push_back(platform_.UpperCase(name));
  }

  const Platform& platform_;
  std::vector<std::string> ascii_;
  std::vector<std::string> other_;
};

// Whether `path`, which names no entry of its folder as it is spelt, is
// found only because the volume ignores letter case, and so is the image
// of another spelling in the same folder. Asked because such a volume can
// give each spelling an identity of its own (exFAT through FUSE numbers
// each name it is asked for).
// `own_name` is the name the page's file has in the folder it lands in,
// links followed: a link's own name is never listed there.
bool FoundOnlyByCase(EngineState& engine, std::string_view path,
                     std::string_view own_name, const std::string& image_path) {
  Platform& platform = *engine.platform;
  const std::string folder = platform.Files().FolderOfFile(path);
  if (folder.empty() || platform.Files().FolderOfFile(image_path) != folder) {
    return false;
  }
  FolderListing listing;
  if (!platform.Files().ListFolder(folder, &listing)) return false;
  for (size_t i = 0; i < listing.Size(); ++i) {
    if (listing.Name(i) == own_name) return false;
  }
  return true;
}

}  // namespace

void WatchOutput(EngineState& engine, std::string_view path) {
  OutputWatch& watch = engine.outputWatch;
  watch = OutputWatch();
  watch.active = engine.platform->Files().IdentifyFile(path, &watch.target);
}

void NoteListedImage(EngineState& engine, const FolderListing& listing,
                     size_t entry, size_t image) {
  OutputWatch& watch = engine.outputWatch;
  if (!watch.active) return;
  const FolderListing::Entry& e = listing.entries[entry];
  bool suspect = e.is_link;
  if (!suspect && listing.indices_reliable && listing.identity.known) {
    // The listing already holds each file's index: another name of the
    // page has the page's.
    suspect = e.index == watch.target.index &&
              listing.identity.volume == watch.target.volume;
  } else if (!suspect) {
    // Without indices, a page of several names the system cannot list may
    // be any image.
    suspect = watch.target.links > 1 && !watch.target.all_names_known;
  }
  if (suspect) watch.suspects.push_back(image);
}

bool OutputIsAnImage(EngineState& engine, std::string_view path,
                     const std::vector<ImageEntry>& images) {
  Platform& platform = *engine.platform;
  FileIdentity target;
  if (!platform.Files().IdentifyFile(path, &target)) return false;
  const OutputWatch& watch = engine.outputWatch;
  // The scan's marks hold for the file it watched; one that came or
  // changed since is checked the slow way.
  const bool watched = watch.active && watch.target.SameFileAs(target) &&
                       watch.target.links == target.links;
  const bool ask_every_image =
      !watched && target.links > 1 && !target.all_names_known;
  const FileNames names(platform, FileNameOf(path, engine.Separator()), target);
  size_t next_suspect = 0;
  for (size_t i = 0; i < images.size(); ++i) {
    const ImageEntry& image = images[i];
    bool ask = ask_every_image;
    if (!ask && watched) {
      while (next_suspect < watch.suspects.size() &&
             watch.suspects[next_suspect] < i) {
        ++next_suspect;
      }
      ask = next_suspect < watch.suspects.size() &&
            watch.suspects[next_suspect] == i;
    }
    const std::string_view name = FileNameOf(image, engine.Separator());
    const bool namesake = names.Matches(name);
    if (!ask && !namesake) continue;
    const std::string image_path = engine.options.sourceDir + image;
    FileIdentity candidate;
    if (!platform.Files().IdentifyFile(image_path, &candidate)) continue;
    if (candidate.SameFileAs(target)) return true;
    if (namesake && name != target.name &&
        FoundOnlyByCase(engine, path, target.name, image_path)) {
      return true;
    }
  }
  return false;
}

bool ReportOutputFailure(EngineState& engine, std::string_view path,
                         std::string_view reason, int code) {
  // A batch run asked for silence on both streams: the exit code tells.
  if (engine.options.quiet) return false;
  Platform& platform = *engine.platform;
  std::string line =
      "vistrane: " + FillPlaceholders(engine.Text(Msg::ReasonCannotWrite),
                                      {{"{path}", path}, {"{reason}", reason}});
  if (code != 0) {
    line += FillPlaceholders(engine.Text(Msg::ReasonErrorCode),
                             {{"{code}", std::to_string(code)}});
  }
  // The path is the user's and may hold sequences a terminal would obey.
  if (platform.ErrorStreamActsOnControls()) line = TerminalSafeText(line);
  line.append(platform.LineEnd());
  platform.ErrorStreamWrite(line);
  return false;
}
