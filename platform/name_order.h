// The order NTFS keeps a folder's names in, for systems whose own listing
// order means nothing to a user (ext4 lists in hash order).
#pragma once

#include <functional>

#include "platform/file_system.h"

// Upper case of each UTF-16 code unit, 65536 entries: the shape of NTFS's
// own table. Fetched only when a name is not ASCII.
using UpcaseTableSource = std::function<const char16_t*()>;

// Sorts the entries by the ordinal order of their upper-cased UTF-16 code
// units, as NTFS does. Code points past U+FFFF are compared by their
// surrogates, not upper-cased (NTFS's table has no entry for them). Names
// equal in upper case (possible on POSIX only) follow in byte order; names
// that are not UTF-8 come after all others, in byte order.
void SortInNtfsOrder(FolderListing* listing, const UpcaseTableSource& upcase);
