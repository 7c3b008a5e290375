#include "engine/page/page_paths.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "engine/page/byte_runs.h"

namespace {

// Position just after the last separator, 0 when there is none.
size_t NameStart(std::string_view path, char separator) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsFolderSeparator(path[i - 1], separator)) return i;
  }
  return 0;
}

}  // namespace

std::string_view ImageFileName(std::string_view relative_path, char separator) {
  return relative_path.substr(NameStart(relative_path, separator));
}

std::string_view ImageDisplayName(std::string_view relative_path,
                                  char separator) {
  std::string_view name = ImageFileName(relative_path, separator);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() ||
      name.find(' ', dot) != std::string_view::npos) {
    return name;
  }
  return name.substr(0, dot);
}

std::string_view ImageDirectoryPart(std::string_view relative_path,
                                    char separator) {
  return relative_path.substr(0, NameStart(relative_path, separator));
}

namespace {

// Bytes of a name that need a look before they go into an address: "%",
// "#", "?", "\\", ":", "|" (only in the first segment), control characters
// and non-ASCII. "/" goes through as it is; spaces matter only at the ends.
// Ordinary names hold few of them, so the encoder copies long runs without
// a look.
constexpr ByteStops kUrlStops({'%', '#', '?', '\\', ':', '|', 0x7F},
                              StopRange::kControlsAndHigh);

void AppendPercent(std::string* out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char encoded[3] = {'%', kHex[c >> 4], kHex[c & 0x0F]};
  out->append(encoded, 3);
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool AppendWebPath(std::string* out, std::string_view relative_path,
                   char separator, bool starts_address) {
  const std::string_view p = relative_path;
  const size_t n = p.size();
  // The URL parser strips spaces and control characters at both ends of an
  // address; controls are encoded everywhere, spaces only there.
  size_t begin = 0;
  if (starts_address) {
    while (begin < n && p[begin] == ' ') {
      out->append("%20");
      ++begin;
    }
  }
  size_t end = n;
  while (end > begin && p[end - 1] == ' ') --end;
  // Inside the first segment ":" would make a scheme of what precedes it,
  // and a letter with "|" a drive, even after a base ("../c|" on a page at
  // the root).
  size_t first_end = std::min(end, p.find('/', begin));
  const bool windows = PathStyleOf(separator) == PathStyle::kWindows;
  if (windows) first_end = std::min(first_end, p.find('\\', begin));
  const bool drive_like =
      first_end - begin == 2 && IsAsciiLetter(p[begin]) && p[begin + 1] == '|';

  bool valid = true;
  size_t run = begin;
  size_t i = begin;
  while (i < end) {
    i = SkipPlainBytes(kUrlStops, p.data(), i, end);
    if (i >= end) break;
    const unsigned char c = static_cast<unsigned char>(p[i]);
    std::string_view replacement;
    size_t length = 1;
    if (c == '\\') {
      // A separator on Windows, part of a name on POSIX.
      if (windows) replacement = "/";
    } else if (c == ':') {
      if (!starts_address || i >= first_end) {
        ++i;
        continue;
      }
      replacement = "%3A";
    } else if (c == '|') {
      if (!drive_like || i != begin + 1) {
        ++i;
        continue;
      }
      replacement = "%7C";
    } else if (c >= 0x80) {
      length = Utf8SequenceLength(p, i);
      if (length > 0) {
        i += length;
        continue;
      }
      length = 1;
      valid = false;
    }
    out->append(p.data() + run, i - run);
    if (replacement.empty()) {
      AppendPercent(out, c);
    } else {
      out->append(replacement);
    }
    i += length;
    run = i;
  }
  out->append(p.data() + run, end - run);
  for (size_t k = end; k < n; ++k) out->append("%20");
  return valid;
}

namespace {

// An absolute canonical folder as its root ("/", "C:", "\\server\share")
// and its names below the root.
struct FolderParts {
  std::string_view root;
  std::vector<std::string_view> names;
  bool unc = false;
};

bool SplitFolder(std::string_view folder, char separator, FolderParts* out) {
  size_t at = 0;
  if (PathStyleOf(separator) == PathStyle::kWindows) {
    if (folder.size() >= 2 && IsAsciiLetter(folder[0]) && folder[1] == ':') {
      at = 2;
    } else if (folder.size() > 2 && IsFolderSeparator(folder[0], separator) &&
               IsFolderSeparator(folder[1], separator)) {
      // \\server\share: both names belong to the root.
      at = 2;
      for (int part = 0; part < 2; ++part) {
        size_t stop = at;
        while (stop < folder.size() &&
               !IsFolderSeparator(folder[stop], separator)) {
          ++stop;
        }
        if (stop == at) return false;
        at = stop + (part == 0 ? 1 : 0);
      }
      out->unc = true;
    } else {
      return false;
    }
  } else {
    if (folder.empty() || folder[0] != '/') return false;
    at = 1;
  }
  out->root = folder.substr(0, at);
  while (at < folder.size()) {
    while (at < folder.size() && IsFolderSeparator(folder[at], separator)) {
      ++at;
    }
    size_t stop = at;
    while (stop < folder.size() &&
           !IsFolderSeparator(folder[stop], separator)) {
      ++stop;
    }
    if (stop > at) out->names.push_back(folder.substr(at, stop - at));
    at = stop;
  }
  return true;
}

// The source folder's own address. A drive letter stays as it is; a
// share's server is the address's host.
std::string FolderUrl(const FolderParts& source, char separator) {
  std::string base;
  if (source.unc) {
    base = "file://";
    std::string_view root = source.root.substr(2);
    size_t cut = 0;
    while (!IsFolderSeparator(root[cut], separator)) ++cut;
    base.append(root.substr(0, cut));
    base.push_back('/');
    AppendWebPath(&base, root.substr(cut + 1), separator, false);
    base.push_back('/');
  } else if (source.root == "/") {
    base = "file:///";
  } else {
    base = "file:///";
    base.append(source.root);
    base.push_back('/');
  }
  for (std::string_view name : source.names) {
    AppendWebPath(&base, name, separator, false);
    base.push_back('/');
  }
  return base;
}

// How many leading names two folders on one root share.
size_t CommonNames(const FolderParts& a, const FolderParts& b,
                   const std::function<std::string(std::string_view)>& fold) {
  size_t common = 0;
  while (common < a.names.size() && common < b.names.size() &&
         fold(a.names[common]) == fold(b.names[common])) {
    ++common;
  }
  return common;
}

}  // namespace

std::string SourceFolderUrl(std::string_view source_folder, char separator) {
  FolderParts source;
  if (!SplitFolder(source_folder, separator, &source)) return std::string();
  return FolderUrl(source, separator);
}

std::string FollowRelativeSteps(
    std::string_view from, std::string_view page_folder,
    std::string_view source_folder, char separator,
    const std::function<std::string(std::string_view)>& fold) {
  FolderParts start;
  FolderParts page;
  FolderParts source;
  if (!SplitFolder(from, separator, &start) ||
      !SplitFolder(page_folder, separator, &page) ||
      !SplitFolder(source_folder, separator, &source) ||
      fold(page.root) != fold(source.root)) {
    return std::string();
  }
  const size_t common = CommonNames(page, source, fold);
  std::vector<std::string_view> names = start.names;
  // A browser stops at the root as the system does.
  for (size_t k = common; k < page.names.size() && !names.empty(); ++k) {
    names.pop_back();
  }
  names.insert(names.end(), source.names.begin() + common, source.names.end());
  std::string reached(start.root);
  for (std::string_view name : names) {
    if (reached.empty() || !IsFolderSeparator(reached.back(), separator)) {
      reached.push_back(separator);
    }
    reached.append(name);
  }
  return reached;
}

std::string ImageBase(
    std::string_view page_folder, std::string_view source_folder,
    char separator, const std::function<std::string(std::string_view)>& fold) {
  FolderParts page;
  FolderParts source;
  if (!SplitFolder(page_folder, separator, &page) ||
      !SplitFolder(source_folder, separator, &source)) {
    return std::string();
  }
  // No relative path leads across drives or shares.
  if (fold(page.root) != fold(source.root)) return FolderUrl(source, separator);
  std::string base;
  const size_t common = CommonNames(page, source, fold);
  for (size_t k = common; k < page.names.size(); ++k) base.append("../");
  // Each name on its own: after the ".." steps the next name may be where
  // the address's path starts again, so a drive-like name is encoded
  // wherever it stands.
  for (size_t k = common; k < source.names.size(); ++k) {
    AppendWebPath(&base, source.names[k], separator, base.empty());
    base.push_back('/');
  }
  return base;
}

std::string_view ReadablePath(std::string_view relative_path,
                              std::string* scratch) {
  if (IsValidUtf8(relative_path)) return relative_path;
  scratch->clear();
  AppendValidUtf8(scratch, relative_path);
  return *scratch;
}

void AppendTrimmedDirectory(std::string* out, std::string_view directory_part,
                            char separator) {
  std::string_view d = directory_part;
  if (!d.empty() && IsFolderSeparator(d.back(), separator)) d.remove_suffix(1);
  if (!d.empty() && IsFolderSeparator(d.front(), separator)) d.remove_prefix(1);
  for (char c : d)
    out->push_back(IsFolderSeparator(c, separator) ? separator : c);
}

void AppendFullDirectory(std::string* out, std::string_view root,
                         std::string_view trimmed, char separator) {
  out->append(root);
  if (trimmed.empty()) return;
  out->push_back(separator);
  out->append(trimmed);
}

PageRoot ResolvePageRoot(std::string_view source_dir,
                         std::string_view working_folder, char separator) {
  std::string_view root = source_dir;
  if (root.empty() || root == "." || root == ".\\" || root == "./") {
    root = working_folder;
  }
  const std::string_view given = root;
  if (!root.empty() && IsFolderSeparator(root.back(), separator)) {
    root.remove_suffix(1);
  }
  PageRoot result;
  result.path = std::string(root);
  std::string_view name = root.substr(NameStart(root, separator));
  if (name.empty()) name = root;
  // The POSIX file-system root leaves nothing behind once its separator is
  // dropped; show it as given.
  if (name.empty()) name = given;
  result.folderName = std::string(name);
  return result;
}
