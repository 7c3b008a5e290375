#include "engine/thumbnails/copy_names.h"

#include <charconv>
#include <cstdint>

#include "common/text.h"

namespace {

// Changed whenever copies made from the same request would come out
// different (another encoder setting, another colour handling), so that a
// later build does not keep the older copies.
constexpr std::string_view kCopyForm = "1";
constexpr std::string_view kCopySuffix = ".jpg";

// FNV-1a over the fields, each closed by a zero byte so that no two lists
// of fields run together into the same bytes, then a final mix that
// spreads every input bit over the whole value.
class NameHash {
 public:
  void Add(std::string_view field) {
    for (unsigned char c : field) Byte(c);
    Byte(0);
  }
  // The decimal digits, as std::to_string writes them, without a string
  // to allocate: a run hashes every picture's fields.
  void Add(int64_t number) {
    char digits[24];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, number);
    Add(std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
  }
  uint64_t Value() const {
    uint64_t x = hash_;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
  }

 private:
  void Byte(unsigned char c) {
    hash_ ^= c;
    hash_ *= 0x100000001b3ull;
  }
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

char KindLetter(CopyKind kind) {
  switch (kind) {
    case CopyKind::kGrid:
      return 'g';
    case CopyKind::kViewer:
      return 'v';
    case CopyKind::kPoster:
      return 'p';
  }
  return 'g';
}

}  // namespace

std::string CopiesFolderOf(std::string_view output_path) {
  constexpr std::string_view kPageSuffix = ".html";
  std::string_view stem = output_path;
  if (stem.size() > kPageSuffix.size() &&
      AsciiLower(stem.substr(stem.size() - kPageSuffix.size())) ==
          kPageSuffix) {
    stem.remove_suffix(kPageSuffix.size());
  }
  return std::string(stem) + std::string(kCopiesFolderSuffix);
}

uint64_t CopyNameHash(CopyKind kind, std::string_view relative_path,
                      const FileStatus& status,
                      const ScaledImageRequest& request) {
  NameHash hash;
  hash.Add(kCopyForm);
  const char letter = KindLetter(kind);
  hash.Add(std::string_view(&letter, 1));
  hash.Add(relative_path);
  hash.Add(static_cast<int64_t>(status.size));
  hash.Add(status.modified);
  hash.Add(request.width);
  hash.Add(request.height);
  hash.Add(request.crop ? 1 : 0);
  hash.Add(request.quality);
  // Copies made only from the photos themselves are other copies, so a run
  // that turns previews off remakes them; the usual copies keep the names
  // they always had.
  if (!request.allowPreview) hash.Add("photo itself");
  return hash.Value();
}

std::string CopyNameOf(CopyKind kind, uint64_t hash) {
  std::string name(1, KindLetter(kind));
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.push_back("0123456789abcdef"[(hash >> shift) & 0xF]);
  }
  name.append(kCopySuffix);
  return name;
}

std::string CopyName(CopyKind kind, std::string_view relative_path,
                     const FileStatus& status,
                     const ScaledImageRequest& request) {
  return CopyNameOf(kind, CopyNameHash(kind, relative_path, status, request));
}
