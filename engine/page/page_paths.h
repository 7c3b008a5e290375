// How an image's relative path and the source folder appear in the page.
// Every rule takes the folder separator of the build ('\\' on Windows, '/'
// on POSIX): on Windows '/' also separates folders, on POSIX '\\' is an
// ordinary character of a name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/text.h"  // IsFolderSeparator

// The last component, extension included.
std::string_view ImageFileName(std::string_view relative_path, char separator);
// The file name without its extension; a leading dot, a final dot or a
// space after the final dot mean there is no extension.
std::string_view ImageDisplayName(std::string_view relative_path,
                                  char separator);
// Up to and including the last separator; empty for a file in the source
// folder itself.
std::string_view ImageDirectoryPart(std::string_view relative_path,
                                    char separator);

// The address the page uses for an image: separators as "/", and whatever
// would stop the address reaching the file percent-encoded: "%", "#", "?",
// "\\" where it is part of a name, control characters, bytes that are not
// UTF-8, spaces at the ends of the address (browsers strip them), ":" in
// its first segment (it would read as a scheme) and a first segment such
// as "c|" (it would read as a drive). Everything else is kept, inner spaces
// and non-ASCII included; browsers accept them as written.
// `starts_address` is false when the path follows an image base. True
// when every byte was UTF-8, which spares callers a second look.
bool AppendWebPath(std::string* out, std::string_view relative_path,
                   char separator, bool starts_address = true);

// What the page puts before every web path so that it reaches the image
// from the page's own folder: empty when that is the source folder, a
// relative prefix such as "../Photos/" when one exists, otherwise a file:
// URL of the source folder (another drive, a drive and a share). Both
// folders are absolute and canonical; an empty one gives an empty base.
// `fold` maps a folder name to the form two names that the file system
// treats as the same share (upper case on Windows, unchanged on POSIX).
std::string ImageBase(std::string_view page_folder,
                      std::string_view source_folder, char separator,
                      const std::function<std::string(std::string_view)>& fold);

// The source folder's own file: URL, with a trailing "/": the base for a
// page that no one relative path serves. Empty when the folder is not
// absolute.
std::string SourceFolderUrl(std::string_view source_folder, char separator);

// Where a browser arrives from the folder `from` by the relative base that
// ImageBase makes for `page_folder`: ".." taken by name, as in an address.
// Empty when that base is not relative.
std::string FollowRelativeSteps(
    std::string_view from, std::string_view page_folder,
    std::string_view source_folder, char separator,
    const std::function<std::string(std::string_view)>& fold);

// The path as the page shows it to the reader: unchanged when it is UTF-8,
// else a copy in *scratch with U+FFFD for each ill-formed sequence.
std::string_view ReadablePath(std::string_view relative_path,
                              std::string* scratch);

// The directory part without its outer separators, every separator written
// as the build's own.
void AppendTrimmedDirectory(std::string* out, std::string_view directory_part,
                            char separator);
// The root alone when trimmed is empty, else root, separator and trimmed.
void AppendFullDirectory(std::string* out, std::string_view root,
                         std::string_view trimmed, char separator);

struct PageRoot {
  std::string path;        // without a trailing separator
  std::string folderName;  // its last component
};

// The scanned folder as the information section and the file table show it.
// An empty or "." source folder means the working folder.
PageRoot ResolvePageRoot(std::string_view source_dir,
                         std::string_view working_folder, char separator);
