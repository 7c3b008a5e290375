/*
 * Looks up a batch of files by calling the virtual ReadFileStatus once per name, for systems that
 * don't override the batch call.
 */
#include "platform/file_system.h"

void FileSystem::ReadFileStatusesIn(std::string_view folder,
                                    const std::vector<std::string_view>& names,
                                    std::vector<FileStatus>* statuses,
                                    std::vector<bool>* found) const {
  statuses->assign(names.size(), FileStatus());
  found->assign(names.size(), false);
  std::string path(folder);
  for (size_t i = 0; i < names.size(); ++i) {
    // Drops the previous name but keeps the folder; no separator is added, so "a/" and "b" give
    // "a/b".
    path.resize(folder.size());
    path.append(names[i]);
    (*found)[i] = ReadFileStatus(path, &(*statuses)[i]);
  }
}
