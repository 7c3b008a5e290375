// POSIX side of the picture codec seam: libvips, in-process. One process
// for a whole folder keeps libvips' start-up and the codecs' tables out of
// the per-picture cost; vips_thumbnail uses each loader's reduced-size
// decoding (a JPEG decoded at 1/2, 1/4 or 1/8, a HEIF's own thumbnail
// left aside for the full picture), turns the picture upright and brings it
// to sRGB.
#include <vips/vips.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "platform/image_codec.h"

namespace {

// A GObject reference with an owner that drops it.
template <typename T>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T* object) : object_(object) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { Reset(); }
  T* Get() const { return object_; }
  T** Out() {
    Reset();
    return &object_;
  }
  void Reset(T* object = nullptr) {
    if (object_ != nullptr) g_object_unref(object_);
    object_ = object;
  }

 private:
  T* object_ = nullptr;
};

// libvips keeps one error buffer for the whole process; its last line is
// the cause of the failure just seen (another thread's words may precede
// it, never follow it before this thread has read it under the lock).
std::string TakeVipsError(std::string_view fallback) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::string text = vips_error_buffer();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  const size_t cut = text.rfind('\n');
  if (cut != std::string::npos) text.erase(0, cut + 1);
  return text.empty() ? std::string(fallback) : text;
}

// The file suffixes of every loader this libvips has, lower case, no dot.
void* CollectSuffixes(GType type, void* into) {
  auto* suffixes = static_cast<std::set<std::string, std::less<>>*>(into);
  auto* object_class = static_cast<VipsForeignClass*>(g_type_class_ref(type));
  if (object_class != nullptr && object_class->suffs != nullptr) {
    for (const char** suffix = object_class->suffs; *suffix != nullptr;
         ++suffix) {
      std::string name = *suffix;
      if (!name.empty() && name[0] == '.') name.erase(0, 1);
      std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      });
      suffixes->insert(name);
    }
  }
  if (object_class != nullptr) g_type_class_unref(object_class);
  return nullptr;
}

class VipsImageCodec : public ImageCodec {
 public:
  VipsImageCodec() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
      started = VIPS_INIT("vistrane") == 0;
      if (!started) return;
      // A failure reaches the caller with its cause; libvips' own warnings
      // on the error stream would only repeat it, once per tile.
      g_log_set_handler(
          "VIPS",
          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING |
                                      G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
      // The engine runs one picture per core itself; libvips' own threads
      // on top of that would only compete for the same cores.
      vips_concurrency_set(1);
      // Every picture is read once: a cache would only hold memory.
      vips_cache_set_max(0);
      vips_cache_set_max_mem(0);
    });
    started_ = started;
    if (started_) {
      vips_type_map_all(g_type_from_name("VipsForeignLoad"), CollectSuffixes,
                        &suffixes_);
    }
  }

  bool EncodeScaledJpeg(std::string_view source,
                        const ScaledImageRequest& request, std::string* jpeg,
                        std::string* error) override {
    jpeg->clear();
    if (!started_) {
      *error = "libvips could not be started";
      return false;
    }
    // From a source, not a file name: a name holding "[...]" would
    // otherwise be read as load options.
    const std::string path(source);
    Owned<VipsSource> input(vips_source_new_from_file(path.c_str()));
    if (input.Get() == nullptr) {
      *error = TakeVipsError("cannot be opened");
      return false;
    }
    Owned<VipsImage> scaled;
    // A truncated or damaged file fails instead of giving a grey picture
    // (as an option of the loader: this libvips' thumbnail passes only its
    // option text on). The pixels are read when the copy is encoded, so
    // that is where such a file fails.
    if (vips_thumbnail_source(
            input.Get(), scaled.Out(), std::max(request.width, 1), "height",
            std::max(request.height, 1), "size", VIPS_SIZE_DOWN, "crop",
            request.crop ? VIPS_INTERESTING_CENTRE : VIPS_INTERESTING_NONE,
            "option_string", "fail_on=truncated", nullptr) != 0) {
      *error = TakeVipsError("cannot be decoded");
      return false;
    }
    Owned<VipsImage> ready;
    if (!ToEightBitSrgb(scaled.Get(), &ready)) {
      *error = TakeVipsError("cannot be converted to sRGB");
      return false;
    }
    void* buffer = nullptr;
    size_t length = 0;
    if (vips_jpegsave_buffer(ready.Get(), &buffer, &length, "Q",
                             std::clamp(request.quality, 1, 100), "strip", TRUE,
                             "optimize_coding", TRUE, nullptr) != 0) {
      *error = TakeVipsError("cannot be encoded");
      return false;
    }
    jpeg->assign(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return true;
  }

  bool CanDecode(std::string_view extension) const override {
    return suffixes_.count(extension) > 0;
  }

 private:
  // What a browser shows the same everywhere: no alpha (flattened on
  // white, as a transparent picture looks on most pages), 8 bits, sRGB or
  // grey.
  static bool ToEightBitSrgb(VipsImage* image, Owned<VipsImage>* out) {
    Owned<VipsImage> flat;
    if (vips_image_hasalpha(image)) {
      double white[] = {255.0, 255.0, 255.0};
      const int bands = image->Bands - 1;
      VipsArrayDouble* background =
          vips_array_double_new(white, std::min(bands, 3));
      const int failed =
          vips_flatten(image, flat.Out(), "background", background, nullptr);
      vips_area_unref(VIPS_AREA(background));
      if (failed != 0) return false;
      image = flat.Get();
    }
    const VipsInterpretation kind = image->Type;
    if (image->BandFmt == VIPS_FORMAT_UCHAR &&
        (kind == VIPS_INTERPRETATION_sRGB || kind == VIPS_INTERPRETATION_B_W)) {
      out->Reset(image);
      g_object_ref(image);
      return true;
    }
    const VipsInterpretation target =
        image->Bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    Owned<VipsImage> converted;
    if (vips_colourspace(image, converted.Out(), target, nullptr) != 0) {
      return false;
    }
    if (converted.Get()->BandFmt == VIPS_FORMAT_UCHAR) {
      out->Reset(converted.Get());
      g_object_ref(converted.Get());
      return true;
    }
    return vips_cast_uchar(converted.Get(), out->Out(), nullptr) == 0;
  }

  bool started_ = false;
  std::set<std::string, std::less<>> suffixes_;
};

}  // namespace

std::unique_ptr<ImageCodec> CreateSystemImageCodec() {
  return std::make_unique<VipsImageCodec>();
}
