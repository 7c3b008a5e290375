// How an image's relative path and the source folder appear in the page.
// Every rule takes the folder separator of the build ('\\' on Windows, '/'
// on POSIX): on Windows '/' also separates folders, on POSIX '\\' is an
// ordinary character of a name.
#pragma once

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

// The address the page uses for an image: separators as "/", and the few
// characters that would change what a relative URL means ("%", "#", "?",
// and "\\" where it is part of a name) percent-encoded. Everything else is
// kept, spaces and non-ASCII included; browsers accept them as written.
void AppendWebPath(std::string* out, std::string_view relative_path,
                   char separator);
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
