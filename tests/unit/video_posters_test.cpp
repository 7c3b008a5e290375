/*
 * Checks how the thumbnail stage treats videos: each one gets a single JPEG poster for the grid,
 * and the video's length is stored inside that JPEG so that a later run can reuse both without
 * decoding. The fixture lays out a small folder on a fake platform and hands the stage codecs that
 * record their calls. Make plays one run: it opens the copies folder, makes the copies and puts
 * them in place. The files stay between calls, so a second Make plays a rerun. The last test works
 * on the bytes of a poster alone.
 */
#include "engine/thumbnails/video_posters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/thumbnails/copies_folder.h"
#include "engine/thumbnails/image_copies.h"
#include "tests/unit/engine_fixture.h"
#include "tests/unit/fake_image_codec.h"
#include "tests/unit/fake_video_codec.h"

namespace {

using Strings = std::vector<std::string>;

// A phone's folder: a photo and two videos, one of them in a subfolder;
// the page goes into the source folder.
struct PostersFixture : EngineFixture {
  FakeImageCodec pictures;
  FakeVideoCodec videos;
  // Looked at when the stage asks for a codec, so a test can set it after the fixture is built but
  // before Make.
  bool no_video_codec = false;
  // Both counters go up each time a maker is called, even when it returns null, and Make does not
  // reset them.
  int video_codecs_made = 0;
  int picture_codecs_made = 0;

  // The stage owns the codecs it is handed; the fixture keeps the ones
  // that record the calls.
  struct SharedVideos : VideoCodec {
    // Not owned. It points at the fixture's own codec, so the recorded calls can still be read
    // after the stage has destroyed this wrapper.
    FakeVideoCodec* codec;
    explicit SharedVideos(FakeVideoCodec* c) : codec(c) {}
    bool EncodePosterJpeg(std::string_view source,
                          const ScaledImageRequest& request,
                          VideoPoster* poster, CodecFailure* failure) override {
      return codec->EncodePosterJpeg(source, request, poster, failure);
    }
  };

  PostersFixture() {
    engine.options.sourceDir = "/dcim/";
    engine.options.thumbSize = 100;
    // The upper-case "MP4" has to be recognised as a video just like "mov".
    engine.images = {"a.jpg", "b.MP4", "trip/c.mov"};
    platform.files["/dcim/a.jpg"] = "aaaa";
    platform.files["/dcim/b.MP4"] = "bbbbbb";
    platform.files["/dcim/trip/c.mov"] = "cc";
    platform.canonical["/dcim/index.html"] = "/dcim";
    videos.lengths["/dcim/b.MP4"] = 3;
    videos.lengths["/dcim/trip/c.mov"] = 3725;
    // The maker keeps the fixture's address, so the fixture must not be copied or moved once it is
    // built.
    engine.makeVideoCodec = [this] {
      ++video_codecs_made;
      return no_video_codec
                 ? nullptr
                 : std::unique_ptr<VideoCodec>(new SharedVideos(&videos));
    };
  }

  // Clears only the list of copies and the console. Files, commits, recorded codec calls and
  // counters carry over, which is what lets a test compare two runs.
  bool Make() {
    engine.copies.clear();
    platform.console.clear();
    CopyFailure failure;
    const ImageCodecMaker maker = [this] {
      ++picture_codecs_made;
      return std::unique_ptr<ImageCodec>(new SharedFakeImageCodec(&pictures));
    };
    CopiesFolder folder;
    CopyNameSet named;
    int error_code = 0;
    // The order matters: the copies are made for the folder opened first, and the names collected
    // in "named" tell the last step which copies belong to this run.
    if (OpenCopiesFolder(platform, "/dcim/index.html", &folder, &error_code) !=
            CopiesFolderCheck::kReady ||
        !MakeImageCopies(engine, maker, folder, &failure, &named)) {
      return false;
    }
    bool placed = false;
    std::string failed_path;
    // The callback in the page's place only reports success, so these tests are about the copies
    // alone. "placed" is read after the call has set it, because && evaluates from left to right.
    return PlacePageAndCopies(
               platform, folder, named, [] { return true; }, &placed,
               &failed_path, &error_code) &&
           placed;
  }
};

}  // namespace

TEST(VideoPosters, EachVideoGetsAPosterWithItsLengthAndNoViewerCopy) {
  PostersFixture f;
  ASSERT_TRUE(f.Make());
  // The poster is a video's one grid copy: at the density of the sharpest
  // screens, three times the thumbnail size.
  const ScaledImageRequest grid{300, 300, true, 80};
  struct Expected {
    size_t image;
    const char* source;
    int64_t length;
  } expected[] = {{1, "/dcim/b.MP4", 3}, {2, "/dcim/trip/c.mov", 3725}};
  for (const Expected& e : expected) {
    const ImageCopies& copies = f.engine.copies[e.image];
    // The first letter of the file name tells the kinds apart: "p" for a video's poster, "g" for a
    // picture's grid copy.
    ASSERT_EQ(copies.grid.rfind("index_files/p", 0), 0u) << copies.grid;
    EXPECT_EQ(copies.viewer, "");
    EXPECT_EQ(copies.durationSeconds, e.length);
    const std::string& bytes = f.platform.files["/dcim/" + copies.grid];
    EXPECT_EQ(LengthInPoster(bytes), e.length);
    // The length is inserted after the first two bytes of the JPEG, so the encoder's output is
    // found in one piece only without those two.
    EXPECT_NE(bytes.find(FakeVideoCodec::PosterText(e.source, grid).substr(2)),
              std::string::npos);
  }
  EXPECT_EQ(f.engine.copies[0].grid.rfind("index_files/g", 0), 0u);
  // A length of -1 marks an entry that has none, here the photo.
  EXPECT_EQ(f.engine.copies[0].durationSeconds, -1);
  ASSERT_EQ(f.pictures.calls.size(), 1u) << "videos never reach the picture "
                                            "codec";
  EXPECT_EQ(f.ConsoleLines().back(), "[T] Thumbnails: 3/3");
}

TEST(VideoPosters, ASecondRunKeepsPostersAndTheirLengthsWithoutDecoding) {
  PostersFixture f;
  ASSERT_TRUE(f.Make());
  const std::vector<ImageCopies> first = f.engine.copies;
  // If this count is the same after the second run, nothing was written again, not even with equal
  // bytes.
  const size_t commits = f.platform.commits.size();
  f.videos.calls.clear();
  ASSERT_TRUE(f.Make());
  EXPECT_TRUE(f.videos.calls.empty());
  EXPECT_EQ(f.video_codecs_made, 1) << "the decoders start only for work";
  EXPECT_EQ(f.platform.commits.size(), commits);
  for (size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(f.engine.copies[k].grid, first[k].grid) << k;
    EXPECT_EQ(f.engine.copies[k].durationSeconds, first[k].durationSeconds)
        << k;
  }

  // An edited video gets a new poster; the old one goes.
  const std::string old_poster = first[1].grid;
  // Only the changed time tells the stage that the video was edited; the new length of 4 is
  // learned by decoding it again.
  f.platform.modified_times["/dcim/b.MP4"] = 5000;
  f.videos.lengths["/dcim/b.MP4"] = 4;
  ASSERT_TRUE(f.Make());
  EXPECT_EQ(f.videos.calls, Strings{"/dcim/b.MP4"});
  EXPECT_NE(f.engine.copies[1].grid, old_poster);
  EXPECT_EQ(f.engine.copies[1].durationSeconds, 4);
  // A poster no longer in use has to be removed, or the folder would grow with each edit.
  EXPECT_EQ(f.platform.files.count("/dcim/" + old_poster), 0u);
}

// One broken video does not fail the run: its grid name stays empty and its length -1, while the
// other video still gets a poster.
TEST(VideoPosters, AVideoThatCannotBeReadGetsOneWarningAndTheBrowsersFrame) {
  PostersFixture f;
  f.videos.broken = {"/dcim/b.MP4"};
  ASSERT_TRUE(f.Make());
  EXPECT_EQ(f.engine.copies[1].grid, "");
  EXPECT_EQ(f.engine.copies[1].durationSeconds, -1);
  EXPECT_NE(f.engine.copies[2].grid, "");
  const Strings lines = f.ConsoleLines();
  // The broken video counts as handled, hence 3/3, and its warning comes after the progress line.
  EXPECT_EQ(Strings(lines.end() - 2, lines.end()),
            (Strings{"[T] Thumbnails: 3/3",
                     "[T] [Warning] No poster frame, the browser shows the "
                     "video's own: b.MP4 (moov atom not found)"}));
}

TEST(VideoPosters,
     WithoutVideoDecodersTheVideosAreNamedOnceAndLeftToTheBrowser) {
  PostersFixture f;
  f.no_video_codec = true;
  ASSERT_TRUE(f.Make());
  EXPECT_NE(f.engine.copies[0].grid, "") << "the photo still gets its copy";
  // A maker that returns null is not an error. The videos are left without copies and counted by
  // type in one warning, with "MP4" listed as "mp4".
  for (size_t k : {1, 2}) {
    EXPECT_EQ(f.engine.copies[k].grid, "") << k;
    EXPECT_EQ(f.engine.copies[k].durationSeconds, -1) << k;
  }
  EXPECT_EQ(f.ConsoleLines().front(),
            "[T] [Warning] No decoder on this system, originals are shown "
            "(HEIC/HEIF on Windows needs the HEIF Image Extensions): mp4: 1, "
            "mov: 1");
  EXPECT_EQ(f.platform.error_stream, "");
}

// The picture codec is made only when there is a picture to work on, so the counter has to stay at
// zero.
TEST(VideoPosters, AFolderOfVideosOnlyNeverStartsThePictureCodec) {
  PostersFixture f;
  f.engine.images = {"b.MP4"};
  ASSERT_TRUE(f.Make());
  EXPECT_EQ(f.picture_codecs_made, 0);
  EXPECT_NE(f.engine.copies[0].grid, "");
}

// The length sits in a JPEG comment segment right after the two opening bytes: FF FE, a two-byte
// size that counts itself, then "length=" and the number. Anything else there gives -1, be it
// another text, a missing number or a size below 2.
TEST(LengthInPoster, ReadsOnlyTheLengthWithWhichAPosterWasMade) {
  const std::string jpeg = "\xFF\xD8\xFF\xDB rest of a JPEG";
  // The rows with a zero byte pass their size explicitly, since a plain literal would end at that
  // byte. In the row cut short, the size 9 promises 2 + 7 bytes, but the string stops before the
  // "=".
  struct Case {
    std::string bytes;
    int64_t length;
  } cases[] = {
      {WithLength(jpeg, 0), 0},
      {WithLength(jpeg, 3725), 3725},
      {WithLength(jpeg, -1), -1},  // unknown: the JPEG as it was
      {jpeg, -1},
      {"", -1},
      {"\xFF\xD8", -1},
      {"\xFF\xD8\xFF\xFE", -1},
      {std::string("\xFF\xD8\xFF\xFE\x00\x09length=", 12), -1},  // cut short
      {std::string("\xFF\xD8\xFF\xFE\x00\x0Alength=x", 14), -1},
      {std::string("\xFF\xD8\xFF\xFE\x00\x08other!", 12), -1},
      {std::string("\xFF\xD8\xFF\xFE\x00\x01", 6), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LengthInPoster(c.bytes), c.length) << c.bytes;
  }
  // The JPEG itself is kept whole after the comment.
  const std::string with = WithLength(jpeg, 7);
  // The opening two bytes stand before the comment, so the end of the result is compared with the
  // JPEG from its third byte on.
  EXPECT_EQ(with.substr(with.size() - (jpeg.size() - 2)), jpeg.substr(2));
}
