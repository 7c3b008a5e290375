// The system's video decoders driven from the command line, for the codec
// suite and the poster benchmark.
//
//   poster_frame [--threads N] SOURCE WIDTH HEIGHT crop|fit OUT
//   poster_frame --each LIST WIDTH HEIGHT OUT_FOLDER
//
// The first form writes the poster JPEG to OUT and prints "length N" (the
// video's length in seconds, -1 unknown), exit 0; or prints the decoder's
// error on stderr, exit 1. With --threads, N threads make the same poster
// at once and every result must be the same bytes. The second form makes
// the square poster of each video named in LIST (one path a line) on every
// core, into OUT_FOLDER/<line number>.jpg, as the engine's workers do.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "failure_text.h"
#include "platform/platform.h"
#include "platform/video_codec.h"

namespace {

int Usage(Platform& platform) {
  platform.ErrorStreamWrite(
      "usage: poster_frame [--threads N] SOURCE WIDTH HEIGHT crop|fit OUT\n"
      "       poster_frame --each LIST WIDTH HEIGHT OUT_FOLDER\n");
  return 2;
}

bool Save(Platform& platform, const std::string& path,
          const std::string& bytes) {
  std::unique_ptr<OutputFile> file = platform.Files().CreateOutputFile(path);
  if (file->Write(bytes) && file->Commit()) return true;
  platform.ErrorStreamWrite("cannot write " + path + ": " +
                            platform.DescribeError(file->ErrorCode()) + "\n");
  return false;
}

int Each(Platform& platform, VideoCodec& codec,
         const std::vector<std::string>& args) {
  std::string list;
  if (!platform.Files().ReadFile(args[1], &list)) return Usage(platform);
  std::vector<std::string> sources;
  for (std::string_view rest = list; !rest.empty();) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) sources.emplace_back(line);
    rest = end == std::string_view::npos ? std::string_view()
                                         : rest.substr(end + 1);
  }
  ScaledImageRequest request;
  request.width = static_cast<int>(ReadInteger(args[2]));
  request.height = static_cast<int>(ReadInteger(args[3]));
  request.crop = true;
  const std::string folder = args[4];
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    VideoPoster poster;
    CodecFailure error;
    for (size_t at = next++; at < sources.size(); at = next++) {
      if (!codec.EncodePosterJpeg(sources[at], request, &poster, &error) ||
          !Save(platform, folder + "/" + std::to_string(at) + ".jpg",
                poster.jpeg)) {
        failed = true;
      }
    }
  };
  std::vector<std::thread> workers;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 1; i < cores; ++i) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<Platform> platform = CreateSystemPlatform(argc, argv);
  std::vector<std::string> args = platform->Arguments();
  std::unique_ptr<VideoCodec> codec = CreateSystemVideoCodec();
  if (codec == nullptr) {
    std::fputs("no video decoders could be started\n", stderr);
    return 2;
  }
  if (args.size() == 5 && args[0] == "--each") {
    return Each(*platform, *codec, args);
  }
  int threads = 1;
  size_t next = 0;
  if (args.size() > 2 && args[0] == "--threads") {
    threads = static_cast<int>(ReadInteger(args[1]));
    if (threads < 1) return Usage(*platform);
    next = 2;
  }
  if (args.size() - next != 5) return Usage(*platform);
  ScaledImageRequest request;
  request.width = static_cast<int>(ReadInteger(args[next + 1]));
  request.height = static_cast<int>(ReadInteger(args[next + 2]));
  if (args[next + 3] != "crop" && args[next + 3] != "fit") {
    return Usage(*platform);
  }
  request.crop = args[next + 3] == "crop";

  struct Result {
    bool ok = false;
    VideoPoster poster;
    CodecFailure error;
  };
  std::vector<Result> results(threads);
  auto work = [&](Result* result) {
    result->ok = codec->EncodePosterJpeg(args[next], request, &result->poster,
                                         &result->error);
  };
  std::vector<std::thread> workers;
  for (int i = 1; i < threads; ++i) workers.emplace_back(work, &results[i]);
  work(&results[0]);
  for (std::thread& worker : workers) worker.join();
  for (const Result& result : results) {
    if (!result.ok) {
      platform->ErrorStreamWrite(FailureText(result.error) + "\n");
      return 1;
    }
    if (result.poster.jpeg != results[0].poster.jpeg) {
      platform->ErrorStreamWrite("threads made different posters\n");
      return 1;
    }
  }
  if (!Save(*platform, args[next + 4], results[0].poster.jpeg)) return 1;
  platform->ConsoleWrite(
      "length " + std::to_string(results[0].poster.durationSeconds) + "\n");
  platform->ConsoleFlush();
  return 0;
}
