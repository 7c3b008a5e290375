// POSIX side of the picture codec seam: libvips, in-process. One process
// for a whole folder keeps libvips' start-up and the codecs' tables out of
// the per-picture cost; vips_thumbnail uses each loader's reduced-size
// decoding (a JPEG decoded at 1/2, 1/4 or 1/8), turns the picture upright
// and brings it to sRGB.
//
// libvips is loaded when the first codec is made, not linked: it brings
// some hundred libraries, whose loading alone made every run of the engine
// ten times slower to start (38 ms instead of 3.4), with or without
// --thumbnails. Only the functions below are taken from it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>
// After vips.h, which it needs but does not include.
#include <vips/vector.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/embedded_preview.h"
#include "platform/image_codec.h"
#include "platform/jpeg_frame.h"

#ifndef VISTRANE_VIPS_LIBRARY
#error "VISTRANE_VIPS_LIBRARY must name libvips' shared object (its soname)"
#endif

namespace {

// The functions of libvips (and of the GLib it brings) the codec calls.
struct VipsFunctions {
// clang-format off
#define VISTRANE_VIPS_FUNCTIONS(X) \
  X(vips_version) \
  X(vips_init) \
  X(vips_shutdown) \
  X(vips_concurrency_set) \
  X(vips_vector_set_enabled) \
  X(vips_cache_set_max) \
  X(vips_cache_set_max_mem) \
  X(vips_error_buffer) \
  X(vips_error_clear) \
  X(vips_source_new_from_descriptor) \
  X(vips_source_new_from_memory) \
  X(vips_copy) \
  X(vips_image_set_int) \
  X(vips_autorot) \
  X(vips_thumbnail_source) \
  X(vips_thumbnail_image) \
  X(vips_image_new_from_source) \
  X(vips_foreign_find_load_source) \
  X(vips_image_copy_memory) \
  X(vips_image_get_int) \
  X(vips_image_get_string) \
  X(vips_format_sizeof) \
  X(vips_jpegsave_buffer) \
  X(vips_image_hasalpha) \
  X(vips_array_double_new) \
  X(vips_flatten) \
  X(vips_area_unref) \
  X(vips_colourspace) \
  X(vips_cast_uchar) \
  X(vips_image_get_typeof) \
  X(vips_icc_transform) \
  X(vips_type_map_all) \
  X(g_type_from_name) \
  X(g_type_class_ref) \
  X(g_type_class_unref) \
  X(g_object_ref) \
  X(g_object_unref) \
  X(g_free) \
  X(g_log_set_handler)
// clang-format on
#define VISTRANE_DECLARE(name) decltype(&::name) name = nullptr;
  VISTRANE_VIPS_FUNCTIONS(VISTRANE_DECLARE)
#undef VISTRANE_DECLARE
};

// libvips' warnings that pixels are missing (libjpeg's "premature end of
// data segment" or "of JPEG file"), counted for the whole process, and the
// last one's words.
struct MissingPixelWarnings {
  std::atomic<uint64_t> count{0};
  std::mutex mutex;
  std::string last;
};

MissingPixelWarnings& MissingPixels() {
  static MissingPixelWarnings warnings;
  return warnings;
}

void NoteVipsWarning(const char* message) {
  if (message == nullptr || std::strstr(message, "remature end") == nullptr) {
    return;
  }
  MissingPixelWarnings& warnings = MissingPixels();
  {
    std::lock_guard<std::mutex> lock(warnings.mutex);
    warnings.last = message;
    while (!warnings.last.empty() &&
           (warnings.last.back() == '\n' || warnings.last.back() == ' ')) {
      warnings.last.pop_back();
    }
  }
  warnings.count.fetch_add(1);
}

// Loads libvips once for the process and starts it; null when it is not
// installed or does not start.
const VipsFunctions* StartVips() {
  static std::once_flag once;
  static VipsFunctions functions;
  static bool started = false;
  std::call_once(once, [] {
    void* library = ::dlopen(VISTRANE_VIPS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    bool found = true;
#define VISTRANE_RESOLVE(name)                                      \
  functions.name =                                                  \
      reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  found = found && functions.name != nullptr;
    VISTRANE_VIPS_FUNCTIONS(VISTRANE_RESOLVE)
#undef VISTRANE_RESOLVE
    // The library stays loaded for the rest of the process, as libvips
    // cannot be shut down and started again.
    if (!found || functions.vips_version(0) != VIPS_MAJOR_VERSION ||
        functions.vips_init("vistrane") != 0) {
      return;
    }
    // A failure reaches the caller with its cause; libvips' own warnings
    // on the error stream would only repeat it, once per tile.
    // Those that say pixels are missing are counted, though: a JPEG whose
    // header claims more lines than its data holds decodes without an
    // error, its missing lines grey.
    functions.g_log_set_handler(
        "VIPS",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                    G_LOG_LEVEL_INFO),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
          NoteVipsWarning(message);
        },
        nullptr);
    // The engine runs SharedWorkerLimit() pictures at once; libvips' own
    // threads on top of that would only compete for the same cores.
    functions.vips_concurrency_set(1);
    // No run-time compiled vector code: liborc (0.4.33) frees a program's
    // code memory without the lock it allocates under, so one worker
    // freeing while another compiles corrupts its chunk list and the
    // process dies now and then (one run in a dozen over many small
    // pictures). The plain loops cost a few per cent of CPU.
    functions.vips_vector_set_enabled(FALSE);
    // Every picture is read once: a cache would only hold memory.
    functions.vips_cache_set_max(0);
    functions.vips_cache_set_max_mem(0);
    // Its worker threads end with it; left running at exit, they are
    // still inside the library while the process is taken down.
    std::atexit([] { functions.vips_shutdown(); });
    started = true;
  });
  return started ? &functions : nullptr;
}

// A GObject reference with an owner that drops it.
template <typename T>
class Owned {
 public:
  explicit Owned(const VipsFunctions& vips, T* object = nullptr)
      : vips_(vips), object_(object) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { Reset(); }
  T* Get() const { return object_; }
  T** Out() {
    Reset();
    return &object_;
  }
  void Reset(T* object = nullptr) {
    if (object_ != nullptr) vips_.g_object_unref(object_);
    object_ = object;
  }
  // Shares `object`, which stays its caller's too.
  void Share(T* object) {
    (vips_.g_object_ref)(object);  // GLib makes the name a macro too
    Reset(object);
  }

 private:
  const VipsFunctions& vips_;
  T* object_ = nullptr;
};

// libvips keeps one error buffer for the whole process; its last line is
// the cause of the failure just seen (another thread's words may precede
// it, never follow it before this thread has read it under the lock).
// Without words of libvips' own, the step it failed at says what there is.
CodecFailure TakeVipsError(const VipsFunctions& vips, CodecStep step) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::string text = vips.vips_error_buffer();
  vips.vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  const size_t cut = text.rfind('\n');
  if (cut != std::string::npos) text.erase(0, cut + 1);
  if (text.empty()) return {step, CodecCause::kFailed, ""};
  return {CodecStep::kNone, CodecCause::kNone, std::move(text)};
}

// The copies themselves and the loader's tables, whatever the picture.
constexpr uint64_t kDecodeOverhead = 4 << 20;
// The lines a streaming loader holds at once, with room to spare.
constexpr uint64_t kBandOfLines = 256;
// Past this size a file no streaming loader takes is not read even for its
// header (see Measure).
constexpr uint64_t kLargestWholeFileHeaderRead = 64 << 20;

// A file descriptor with an owner that closes it.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Opens a picture for reading. The check is made on the opened handle, so
// that a name swapped for something else in between cannot slip through;
// the open itself does not block, so a FIFO cannot hold the worker.
// Invalid (with *regular false for a name that is no regular file) on
// failure.
int OpenRegularFile(const std::string& path, bool* regular,
                    CodecFailure* failure) {
  *regular = true;
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *failure = {CodecStep::kOpening, CodecCause::kNone, std::strerror(errno)};
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *regular = false;
    *failure = {CodecStep::kNone, CodecCause::kNotAFile, ""};
    return -1;
  }
  // libvips takes an empty descriptor for a pipe and aborts the whole
  // process on an assertion when it reads from it.
  if (info.st_size == 0) {
    ::close(fd);
    *failure = {CodecStep::kNone, CodecCause::kEmptyFile, ""};
    return -1;
  }
  // Reads of a regular file never block on O_NONBLOCK's account, but the
  // loaders are handed a plain descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// The bytes of the preview the opened photo carries that serves every
// request; empty when none does or a request wants the photo itself.
std::string ReadServingPreview(int fd,
                               const std::vector<ScaledImageRequest>& requests,
                               int* orientation) {
  *orientation = 0;
  struct stat info;
  if (std::any_of(requests.begin(), requests.end(),
                  [](const ScaledImageRequest& request) {
                    return !request.allowPreview;
                  }) ||
      ::fstat(fd, &info) != 0) {
    return {};
  }
  const PhotoByteReader read = [fd](uint64_t offset, size_t length,
                                    std::string* into) {
    into->resize(length);
    size_t done = 0;
    while (done < length) {
      const ssize_t got = ::pread(fd, into->data() + done, length - done,
                                  static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    into->resize(done);
    return true;
  };
  return ServingPreviewBytes(read, static_cast<uint64_t>(info.st_size),
                             requests, orientation);
}

// What is decoded: the photo's file, or the bytes of a preview it carries.
struct PictureInput {
  const Descriptor& file;
  std::string_view preview;  // empty: the file itself
  // The EXIF orientation the decoder cannot see in the preview but its
  // pixels still need (a thumbnail inherits the photo's).
  int turn = 0;
};

// Lets one call have libvips to itself: libvips' error buffer and its
// warnings are one for the whole process, so a failing picture's own words
// are known only when nothing else runs beside it. Ordinary calls share
// the gate; one that wants it alone waits for them to leave and keeps new
// ones out meanwhile.
class VipsGate {
 public:
  void EnterShared() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !alone_ && waiting_ == 0; });
    ++shared_;
  }
  void LeaveShared() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--shared_ == 0) changed_.notify_all();
  }
  void EnterAlone() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.wait(lock, [this] { return !alone_ && shared_ == 0; });
    --waiting_;
    alone_ = true;
  }
  void LeaveAlone() {
    std::lock_guard<std::mutex> lock(mutex_);
    alone_ = false;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int shared_ = 0;
  int waiting_ = 0;
  bool alone_ = false;
};

VipsGate& TheVipsGate() {
  static VipsGate gate;
  return gate;
}

// How one try at a picture ended.
enum class Attempt {
  kDone,
  kVipsFailed,  // libvips refused it: its words may be another's
  kRefused,     // refused here, with this file's own words
};

// Runs `attempt` beside the other workers; when it fails in libvips, or a
// warning that pixels are missing came while it ran, it runs once more
// alone, which gives its own words (or shows that the warning was
// another's, or that the failure was passing).
template <typename Try>
bool RunWithOwnWords(const VipsFunctions& vips, const Try& attempt,
                     CodecFailure* failure) {
  VipsGate& gate = TheVipsGate();
  MissingPixelWarnings& missing = MissingPixels();
  Attempt outcome;
  uint64_t before = 0;
  uint64_t after = 0;
  gate.EnterShared();
  before = missing.count.load();
  outcome = attempt(failure);
  after = missing.count.load();
  gate.LeaveShared();
  if (outcome == Attempt::kDone && after == before) return true;
  if (outcome == Attempt::kRefused) return false;
  gate.EnterAlone();
  vips.vips_error_clear();
  *failure = CodecFailure();
  before = missing.count.load();
  outcome = attempt(failure);
  after = missing.count.load();
  if (outcome == Attempt::kDone && after != before) {
    std::lock_guard<std::mutex> lock(missing.mutex);
    *failure = {CodecStep::kNone, CodecCause::kNone, missing.last};
    outcome = Attempt::kVipsFailed;
  }
  gate.LeaveAlone();
  return outcome == Attempt::kDone;
}

struct SuffixCollection {
  const VipsFunctions* vips;
  std::set<std::string, std::less<>> suffixes;
};

// The file suffixes of every loader this libvips has, lower case, no dot.
void* CollectSuffixes(GType type, void* into) {
  auto* collection = static_cast<SuffixCollection*>(into);
  auto* object_class =
      static_cast<VipsForeignClass*>(collection->vips->g_type_class_ref(type));
  if (object_class == nullptr) return nullptr;
  if (object_class->suffs != nullptr) {
    for (const char** suffix = object_class->suffs; *suffix != nullptr;
         ++suffix) {
      std::string name = *suffix;
      if (!name.empty() && name[0] == '.') name.erase(0, 1);
      std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      });
      collection->suffixes.insert(name);
    }
  }
  collection->vips->g_type_class_unref(object_class);
  return nullptr;
}

class VipsImageCodec : public ImageCodec {
 public:
  VipsImageCodec() : vips_(StartVips()) {
    if (vips_ == nullptr) return;
    SuffixCollection collection{vips_, {}};
    vips_->vips_type_map_all(vips_->g_type_from_name("VipsForeignLoad"),
                             CollectSuffixes, &collection);
    suffixes_ = std::move(collection.suffixes);
    // Cameras also name HEIF files .hif, a suffix the loader does not list.
    if (suffixes_.count("heif") > 0) suffixes_.insert("hif");
  }

  bool MeasureDecode(std::string_view source, DecodeCost* cost,
                     CodecFailure* failure) override {
    *cost = DecodeCost();
    *failure = CodecFailure();
    if (vips_ == nullptr) {
      *failure = {CodecStep::kNone, CodecCause::kLibraryMissing,
                  "libvips (" VISTRANE_VIPS_LIBRARY ")"};
      return false;
    }
    const std::string path(source);
    return RunWithOwnWords(
        *vips_, [&](CodecFailure* words) { return Measure(path, cost, words); },
        failure);
  }

  bool EncodeScaledJpegs(std::string_view source,
                         const std::vector<ScaledImageRequest>& requests,
                         std::vector<std::string>* jpegs,
                         CodecFailure* failure) override {
    jpegs->clear();
    *failure = CodecFailure();
    if (vips_ == nullptr) {
      *failure = {CodecStep::kNone, CodecCause::kLibraryMissing,
                  "libvips (" VISTRANE_VIPS_LIBRARY ")"};
      return false;
    }
    if (requests.empty()) return true;
    const std::string path(source);
    if (EncodeFromPreview(path, requests, jpegs)) return true;
    std::vector<std::string> made(requests.size());
    if (!RunWithOwnWords(
            *vips_,
            [&](CodecFailure* words) {
              return EncodeOnce(path, requests, &made, words);
            },
            failure)) {
      return false;
    }
    *jpegs = std::move(made);
    return true;
  }

  bool CanDecode(std::string_view extension) const override {
    return suffixes_.count(extension) > 0;
  }

 private:
  // A libvips source reading the picture from its start.
  VipsSource* SourceAtStart(const PictureInput& picture) const {
    if (!picture.preview.empty()) {
      return vips_->vips_source_new_from_memory(picture.preview.data(),
                                                picture.preview.size());
    }
    if (::lseek(picture.file.Get(), 0, SEEK_SET) != 0) return nullptr;
    return vips_->vips_source_new_from_descriptor(picture.file.Get());
  }

  // The copies made from the photo's embedded preview where one serves
  // them all. Tried beside the other workers and apart from the photo's
  // own attempt: a preview that cannot be decoded leaves the photo to be
  // decoded instead, and its words are never the photo's.
  bool EncodeFromPreview(const std::string& path,
                         const std::vector<ScaledImageRequest>& requests,
                         std::vector<std::string>* jpegs) const {
    bool regular = true;
    CodecFailure ignored;
    Descriptor file(OpenRegularFile(path, &regular, &ignored));
    if (file.Get() < 0) return false;
    int turn = 0;
    const std::string preview = ReadServingPreview(file.Get(), requests, &turn);
    if (preview.empty()) return false;
    std::vector<std::string> made(requests.size());
    VipsGate& gate = TheVipsGate();
    gate.EnterShared();
    const bool done = EncodeFrom(PictureInput{file, preview, turn}, requests,
                                 &made, &ignored);
    if (!done) TakeVipsError(*vips_, CodecStep::kNone);
    gate.LeaveShared();
    if (done) *jpegs = std::move(made);
    return done;
  }

  Attempt EncodeOnce(const std::string& path,
                     const std::vector<ScaledImageRequest>& requests,
                     std::vector<std::string>* jpegs,
                     CodecFailure* failure) const {
    bool regular = true;
    Descriptor file(OpenRegularFile(path, &regular, failure));
    if (file.Get() < 0) return Attempt::kRefused;
    return EncodeFrom(PictureInput{file, {}, 0}, requests, jpegs, failure)
               ? Attempt::kDone
               : Attempt::kVipsFailed;
  }

  bool EncodeFrom(const PictureInput& picture,
                  const std::vector<ScaledImageRequest>& requests,
                  std::vector<std::string>* jpegs,
                  CodecFailure* failure) const {
    if (requests.size() == 1) {
      // The picture's own reduced-size decoding serves this one request
      // directly, as the thumbnail tools do.
      Owned<VipsImage> ready(*vips_);
      return DecodeScaled(picture, requests[0], &ready, failure) &&
             EncodeJpeg(ready.Get(), requests[0].quality, &(*jpegs)[0],
                        failure);
    }
    return EncodeFromOneDecode(picture, requests, jpegs, failure);
  }

  Attempt Measure(const std::string& path, DecodeCost* cost,
                  CodecFailure* failure) const {
    const VipsFunctions& vips = *vips_;
    bool regular = true;
    Descriptor file(OpenRegularFile(path, &regular, failure));
    if (file.Get() < 0) {
      cost->regularFile = regular;
      return Attempt::kRefused;
    }
    // A JPEG's frame header is read here: libvips' own header read parses
    // the EXIF block too, a cost on every photo.
    const int fd = file.Get();
    const JpegByteReader read = [fd](uint64_t offset, size_t length,
                                     std::string* into) {
      into->resize(length);
      const ssize_t got =
          ::pread(fd, into->data(), length, static_cast<off_t>(offset));
      into->resize(got > 0 ? static_cast<size_t>(got) : 0);
      return got >= 0;
    };
    JpegFrame jpeg;
    if (FindJpegFrame(read, &jpeg)) {
      cost->bytes = kDecodeOverhead + (jpeg.progressive
                                           ? ProgressiveCoefficientBytes(jpeg)
                                           : jpeg.width * 3 * kBandOfLines);
      return Attempt::kDone;
    }
    Owned<VipsSource> input(vips, SourceAtStart(PictureInput{file, {}, 0}));
    if (input.Get() == nullptr) {
      *failure = TakeVipsError(vips, CodecStep::kOpening);
      return Attempt::kVipsFailed;
    }
    // A file no streaming loader takes is read whole into memory for the
    // other loaders, and ImageMagick's copies it again, before even its
    // header is known: 2 GB of zeros, as a download preallocates them,
    // cost twice their size before they fail.
    uint64_t whole_file = 0;
    struct stat info;
    if (vips.vips_foreign_find_load_source(input.Get()) == nullptr &&
        ::fstat(fd, &info) == 0) {
      whole_file = 2 * static_cast<uint64_t>(info.st_size);
      if (whole_file > 2 * kLargestWholeFileHeaderRead) {
        TakeVipsError(vips, CodecStep::kNone);  // only "not a known format"
        cost->bytes = kDecodeOverhead + whole_file;
        return Attempt::kDone;
      }
    }
    Owned<VipsImage> header(
        vips, vips.vips_image_new_from_source(input.Get(), "", nullptr));
    if (header.Get() == nullptr) {
      *failure = TakeVipsError(vips, CodecStep::kDecoding);
      return Attempt::kVipsFailed;
    }
    cost->bytes = EstimateDecodeBytes(header.Get()) + whole_file;
    return Attempt::kDone;
  }

  // What the loader holds at once while the copy is made, for a picture
  // that is no JPEG (see Measure for those): a plain PNG and a TIFF are read
  // a band of lines at a time; the other loaders (HEIF, WebP, JPEG XL, GIF,
  // an interlaced PNG) decode the whole picture.
  uint64_t EstimateDecodeBytes(VipsImage* header) const {
    const VipsFunctions& vips = *vips_;
    const uint64_t width = static_cast<uint64_t>(std::max(header->Xsize, 1));
    const uint64_t height = static_cast<uint64_t>(std::max(header->Ysize, 1));
    const uint64_t bands = static_cast<uint64_t>(std::max(header->Bands, 1));
    const uint64_t sample =
        std::max<uint64_t>(1, vips.vips_format_sizeof(header->BandFmt));
    const char* loader = nullptr;
    if (vips.vips_image_get_typeof(header, VIPS_META_LOADER) == 0 ||
        vips.vips_image_get_string(header, VIPS_META_LOADER, &loader) != 0 ||
        loader == nullptr) {
      loader = "";
    }
    int interlaced = 0;
    if (vips.vips_image_get_typeof(header, "interlaced") != 0 &&
        vips.vips_image_get_int(header, "interlaced", &interlaced) != 0) {
      interlaced = 0;
    }
    const std::string_view name(loader);
    if ((name.substr(0, 7) == "pngload" && interlaced == 0) ||
        name.substr(0, 8) == "tiffload") {
      return kDecodeOverhead + width * bands * sample * kBandOfLines;
    }
    return kDecodeOverhead + width * height * bands * sample;
  }

  // The picture decoded (at the smallest of the loader's own sizes that
  // still covers the request), turned upright, scaled, 8-bit sRGB.
  bool DecodeScaled(const PictureInput& picture,
                    const ScaledImageRequest& request, Owned<VipsImage>* ready,
                    CodecFailure* failure) const {
    const VipsFunctions& vips = *vips_;
    Owned<VipsSource> input(vips, SourceAtStart(picture));
    if (input.Get() == nullptr) {
      *failure = TakeVipsError(vips, CodecStep::kOpening);
      return false;
    }
    // A truncated or damaged file fails instead of giving a grey picture
    // (as an option of the loader: this libvips' thumbnail passes only its
    // option text on). A preview is held to more: its frame header may lie
    // about its size, which the decoder only warns of. The pixels are read
    // when the copy is encoded, so that is where such a file fails.
    const char* load_options =
        picture.preview.empty() ? "fail_on=truncated" : "fail_on=warning";
    // The box as the decoder sees the picture, before the turn below.
    const bool swapped = picture.turn >= 5;
    const int across = std::max(swapped ? request.height : request.width, 1);
    const int down = std::max(swapped ? request.width : request.height, 1);
    Owned<VipsImage> scaled(vips);
    if (vips.vips_thumbnail_source(
            input.Get(), scaled.Out(), across, "height", down, "size",
            VIPS_SIZE_DOWN, "crop",
            request.crop ? VIPS_INTERESTING_CENTRE : VIPS_INTERESTING_NONE,
            "option_string", load_options, nullptr) != 0) {
      *failure = TakeVipsError(vips, CodecStep::kDecoding);
      return false;
    }
    Owned<VipsImage> upright(vips);
    if (picture.turn > 1) {
      Owned<VipsImage> marked(vips);
      if (vips.vips_copy(scaled.Get(), marked.Out(), nullptr) != 0) {
        *failure = TakeVipsError(vips, CodecStep::kTurningUpright);
        return false;
      }
      vips.vips_image_set_int(marked.Get(), VIPS_META_ORIENTATION,
                              picture.turn);
      if (vips.vips_autorot(marked.Get(), upright.Out(), nullptr) != 0) {
        *failure = TakeVipsError(vips, CodecStep::kTurningUpright);
        return false;
      }
    } else {
      upright.Share(scaled.Get());
    }
    if (!ToEightBitSrgb(upright.Get(), ready)) {
      *failure = TakeVipsError(vips, CodecStep::kConvertingPixels);
      return false;
    }
    return true;
  }

  bool EncodeJpeg(VipsImage* image, int quality, std::string* jpeg,
                  CodecFailure* failure) const {
    const VipsFunctions& vips = *vips_;
    void* buffer = nullptr;
    size_t length = 0;
    if (vips.vips_jpegsave_buffer(image, &buffer, &length, "Q",
                                  std::clamp(quality, 1, 100), "strip", TRUE,
                                  "optimize_coding", TRUE, nullptr) != 0) {
      *failure = TakeVipsError(vips, CodecStep::kEncodingJpeg);
      return false;
    }
    jpeg->assign(static_cast<const char*>(buffer), length);
    vips.g_free(buffer);
    return true;
  }

  // Several copies of one picture: it is decoded once, at the size the
  // request that keeps the most of it needs, into memory; every copy is
  // scaled from that. A fitted request of that size is that decode itself.
  bool EncodeFromOneDecode(const PictureInput& picture,
                           const std::vector<ScaledImageRequest>& requests,
                           std::vector<std::string>* jpegs,
                           CodecFailure* failure) const {
    const VipsFunctions& vips = *vips_;
    int width = 0, height = 0;
    if (!UprightSize(picture, &width, &height, failure)) return false;
    size_t largest = 0;
    double largest_scale = 0.0;
    for (size_t i = 0; i < requests.size(); ++i) {
      const double scale = ScaleOf(requests[i], width, height);
      // A fitted copy wins a tie: it is then the decode itself.
      if (scale > largest_scale ||
          (scale == largest_scale && !requests[i].crop)) {
        largest = i;
        largest_scale = scale;
      }
    }
    ScaledImageRequest decode = requests[largest];
    if (decode.crop) {
      decode.crop = false;
      decode.width = static_cast<int>(std::ceil(width * largest_scale));
      decode.height = static_cast<int>(std::ceil(height * largest_scale));
    }
    Owned<VipsImage> pipeline(vips);
    if (!DecodeScaled(picture, decode, &pipeline, failure)) return false;
    // In memory, so that the later copies do not decode the file again.
    Owned<VipsImage> decoded(vips, vips.vips_image_copy_memory(pipeline.Get()));
    if (decoded.Get() == nullptr) {
      *failure = TakeVipsError(vips, CodecStep::kDecoding);
      return false;
    }
    for (size_t i = 0; i < requests.size(); ++i) {
      const ScaledImageRequest& request = requests[i];
      if (i == largest && !request.crop) {
        if (!EncodeJpeg(decoded.Get(), request.quality, &(*jpegs)[i],
                        failure)) {
          return false;
        }
        continue;
      }
      Owned<VipsImage> scaled(vips);
      if (vips.vips_thumbnail_image(
              decoded.Get(), scaled.Out(), std::max(request.width, 1), "height",
              std::max(request.height, 1), "size", VIPS_SIZE_DOWN, "crop",
              request.crop ? VIPS_INTERESTING_CENTRE : VIPS_INTERESTING_NONE,
              nullptr) != 0) {
        *failure = TakeVipsError(vips, CodecStep::kScaling);
        return false;
      }
      if (!EncodeJpeg(scaled.Get(), request.quality, &(*jpegs)[i], failure)) {
        return false;
      }
    }
    return true;
  }

  // The picture's size once turned upright, from its header alone.
  bool UprightSize(const PictureInput& picture, int* width, int* height,
                   CodecFailure* failure) const {
    const VipsFunctions& vips = *vips_;
    Owned<VipsSource> input(vips, SourceAtStart(picture));
    if (input.Get() == nullptr) {
      *failure = TakeVipsError(vips, CodecStep::kOpening);
      return false;
    }
    Owned<VipsImage> header(
        vips, vips.vips_image_new_from_source(input.Get(), "", nullptr));
    if (header.Get() == nullptr) {
      *failure = TakeVipsError(vips, CodecStep::kDecoding);
      return false;
    }
    int orientation = 1;
    if (vips.vips_image_get_typeof(header.Get(), VIPS_META_ORIENTATION) != 0 &&
        vips.vips_image_get_int(header.Get(), VIPS_META_ORIENTATION,
                                &orientation) != 0) {
      orientation = 1;
    }
    if (picture.turn > 1) orientation = picture.turn;
    const bool swapped = orientation >= 5 && orientation <= 8;
    *width = swapped ? header.Get()->Ysize : header.Get()->Xsize;
    *height = swapped ? header.Get()->Xsize : header.Get()->Ysize;
    return *width > 0 && *height > 0;
  }

  // How much of the picture a copy keeps: the factor its sides are scaled
  // by, never above one (no copy is larger than its picture).
  static double ScaleOf(const ScaledImageRequest& request, int width,
                        int height) {
    const double across =
        static_cast<double>(std::max(request.width, 1)) / width;
    const double down =
        static_cast<double>(std::max(request.height, 1)) / height;
    return std::min(
        1.0, request.crop ? std::max(across, down) : std::min(across, down));
  }

  // What a browser shows the same everywhere: no alpha (flattened on
  // white, as a transparent picture looks on most pages), 8 bits, sRGB or
  // grey.
  bool ToEightBitSrgb(VipsImage* image, Owned<VipsImage>* out) const {
    const VipsFunctions& vips = *vips_;
    // An embedded colour profile (Adobe RGB, Display P3, a printer's CMYK)
    // is applied to the small picture: this libvips' thumbnail leaves the
    // colours as they are stored. A picture without one is taken as sRGB
    // already; a round trip through a profile would shift its colours.
    Owned<VipsImage> managed(vips);
    if (vips.vips_image_get_typeof(image, VIPS_META_ICC_NAME) != 0) {
      if (vips.vips_icc_transform(image, managed.Out(), "srgb", "embedded",
                                  TRUE, nullptr) != 0) {
        return false;
      }
      image = managed.Get();
    }
    Owned<VipsImage> flat(vips);
    if (vips.vips_image_hasalpha(image)) {
      double white[] = {255.0, 255.0, 255.0};
      VipsArrayDouble* background =
          vips.vips_array_double_new(white, std::min(image->Bands - 1, 3));
      const int failed = vips.vips_flatten(image, flat.Out(), "background",
                                           background, nullptr);
      vips.vips_area_unref(VIPS_AREA(background));
      if (failed != 0) return false;
      image = flat.Get();
    }
    const VipsInterpretation kind = image->Type;
    if (image->BandFmt == VIPS_FORMAT_UCHAR &&
        (kind == VIPS_INTERPRETATION_sRGB || kind == VIPS_INTERPRETATION_B_W)) {
      out->Share(image);
      return true;
    }
    const VipsInterpretation target =
        image->Bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    Owned<VipsImage> converted(vips);
    if (vips.vips_colourspace(image, converted.Out(), target, nullptr) != 0) {
      return false;
    }
    if (converted.Get()->BandFmt == VIPS_FORMAT_UCHAR) {
      out->Share(converted.Get());
      return true;
    }
    return vips.vips_cast_uchar(converted.Get(), out->Out(), nullptr) == 0;
  }

  const VipsFunctions* vips_;
  std::set<std::string, std::less<>> suffixes_;
};

}  // namespace

std::unique_ptr<ImageCodec> CreateSystemImageCodec() {
  // Without libvips there is no codec at all, which the caller says once,
  // rather than a codec that knows no format.
  if (StartVips() == nullptr) return nullptr;
  return std::make_unique<VipsImageCodec>();
}
