// The size and modification time of every picture, which its copies'
// names are made from. A second run over an unchanged folder costs little
// more than these looks, so they are spread over threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "platform/file_system.h"

// What is made of a picture's status, on the thread that read it, right
// after: the slots it writes are the picture's own.
using PictureStatusUse =
    std::function<void(size_t image, const FileStatus& status)>;

// Reads the status of each of `images` (paths below `source`, which ends
// in its separator) into (*statuses)[i], (*found)[i] false where the
// picture is gone, on up to `readers` threads (the calling one among
// them), a folder's pictures together, handing each status found to `use`.
void ReadPictureStatuses(const FileSystem& files, const std::string& source,
                         const std::vector<ImageEntry>& images,
                         unsigned readers, const PictureStatusUse& use,
                         std::vector<FileStatus>* statuses,
                         std::vector<char>* found);
