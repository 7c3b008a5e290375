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
#include <vips/vips.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/image_codec.h"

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
  X(vips_cache_set_max) \
  X(vips_cache_set_max_mem) \
  X(vips_error_buffer) \
  X(vips_error_clear) \
  X(vips_source_new_from_file) \
  X(vips_thumbnail_source) \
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
    functions.g_log_set_handler(
        "VIPS",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                    G_LOG_LEVEL_INFO),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    // The engine runs SharedWorkerLimit() pictures at once; libvips' own
    // threads on top of that would only compete for the same cores.
    functions.vips_concurrency_set(1);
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
std::string TakeVipsError(const VipsFunctions& vips,
                          std::string_view fallback) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::string text = vips.vips_error_buffer();
  vips.vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  const size_t cut = text.rfind('\n');
  if (cut != std::string::npos) text.erase(0, cut + 1);
  return text.empty() ? std::string(fallback) : text;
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

  bool EncodeScaledJpeg(std::string_view source,
                        const ScaledImageRequest& request, std::string* jpeg,
                        std::string* error) override {
    jpeg->clear();
    if (vips_ == nullptr) {
      *error = "libvips (" VISTRANE_VIPS_LIBRARY ") could not be loaded";
      return false;
    }
    const VipsFunctions& vips = *vips_;
    // From a source, not a file name: a name holding "[...]" would
    // otherwise be read as load options.
    const std::string path(source);
    Owned<VipsSource> input(vips, vips.vips_source_new_from_file(path.c_str()));
    if (input.Get() == nullptr) {
      *error = TakeVipsError(vips, "cannot be opened");
      return false;
    }
    // A truncated or damaged file fails instead of giving a grey picture
    // (as an option of the loader: this libvips' thumbnail passes only its
    // option text on). The pixels are read when the copy is encoded, so
    // that is where such a file fails.
    Owned<VipsImage> scaled(vips);
    if (vips.vips_thumbnail_source(
            input.Get(), scaled.Out(), std::max(request.width, 1), "height",
            std::max(request.height, 1), "size", VIPS_SIZE_DOWN, "crop",
            request.crop ? VIPS_INTERESTING_CENTRE : VIPS_INTERESTING_NONE,
            "option_string", "fail_on=truncated", nullptr) != 0) {
      *error = TakeVipsError(vips, "cannot be decoded");
      return false;
    }
    Owned<VipsImage> ready(vips);
    if (!ToEightBitSrgb(scaled.Get(), &ready)) {
      *error = TakeVipsError(vips, "cannot be converted to sRGB");
      return false;
    }
    void* buffer = nullptr;
    size_t length = 0;
    if (vips.vips_jpegsave_buffer(ready.Get(), &buffer, &length, "Q",
                                  std::clamp(request.quality, 1, 100), "strip",
                                  TRUE, "optimize_coding", TRUE,
                                  nullptr) != 0) {
      *error = TakeVipsError(vips, "cannot be encoded");
      return false;
    }
    jpeg->assign(static_cast<const char*>(buffer), length);
    vips.g_free(buffer);
    return true;
  }

  bool CanDecode(std::string_view extension) const override {
    return suffixes_.count(extension) > 0;
  }

 private:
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
