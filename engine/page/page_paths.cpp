#include "engine/page/page_paths.h"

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

void AppendWebPath(std::string* out, std::string_view relative_path,
                   char separator) {
  size_t run = 0;
  for (size_t i = 0; i < relative_path.size(); ++i) {
    const char c = relative_path[i];
    std::string_view replacement;
    if (IsFolderSeparator(c, separator)) {
      if (c == '/') continue;
      replacement = "/";
    } else if (c == '%') {
      replacement = "%25";
    } else if (c == '#') {
      replacement = "%23";
    } else if (c == '?') {
      replacement = "%3F";
    } else if (c == '\\') {
      replacement = "%5C";
    } else {
      continue;
    }
    out->append(relative_path.data() + run, i - run);
    out->append(replacement);
    run = i + 1;
  }
  out->append(relative_path.data() + run, relative_path.size() - run);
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
