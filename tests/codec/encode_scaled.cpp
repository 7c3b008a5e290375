// The system's picture codec driven from the command line, for the codec
// suite and the codec benchmark.
//
//   encode_scaled [--threads N] [--repeat N] [--no-previews] SOURCE WIDTH
//                 HEIGHT crop|fit OUT [QUALITY]
//                 [+ WIDTH HEIGHT crop|fit OUT [QUALITY]]...
//   encode_scaled --can-decode EXTENSION
//   encode_scaled --measure SOURCE
//
// The first form writes the scaled JPEG to OUT (exit 0) or prints the
// codec's error on stderr (exit 1); each "+" adds another copy made from
// the same decode. With --threads, N threads encode the
// same picture at once (each --repeat times) and every result must be the
// same bytes; with --repeat the milliseconds per picture are printed;
// --no-previews decodes the photo even where a preview it carries serves. The
// second form exits 0 when the system can decode the extension, 1 when not.
// The third prints what decoding SOURCE would hold in memory, in bytes
// (exit 0), or the codec's words (exit 1; "no regular file" on stdout when
// the name is none).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "failure_text.h"
#include "platform/image_codec.h"
#include "platform/platform.h"

namespace {

int Usage(Platform& platform) {
  platform.ErrorStreamWrite(
      "usage: encode_scaled [--threads N] [--repeat N] [--no-previews] SOURCE "
      "WIDTH HEIGHT crop|fit OUT [QUALITY] [+ WIDTH HEIGHT crop|fit OUT "
      "[QUALITY]]...\n"
      "       encode_scaled --can-decode EXTENSION\n"
      "       encode_scaled --measure SOURCE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<Platform> platform = CreateSystemPlatform(argc, argv);
  std::vector<std::string> args = platform->Arguments();
  std::unique_ptr<ImageCodec> codec = CreateSystemImageCodec();
  if (codec == nullptr) {
    std::fputs("no picture codec could be started\n", stderr);
    return 2;
  }
  if (args.size() == 2 && args[0] == "--can-decode") {
    return codec->CanDecode(args[1]) ? 0 : 1;
  }
  if (args.size() == 2 && args[0] == "--measure") {
    DecodeCost cost;
    CodecFailure error;
    if (!codec->MeasureDecode(args[1], &cost, &error)) {
      if (!cost.regularFile) platform->ConsoleWrite("no regular file\n");
      platform->ConsoleFlush();
      platform->ErrorStreamWrite(FailureText(error) + "\n");
      return 1;
    }
    platform->ConsoleWrite(std::to_string(cost.bytes) + "\n");
    platform->ConsoleFlush();
    return 0;
  }
  int threads = 1;
  int repeat = 1;
  bool timed = false;
  bool previews = true;
  size_t next = 0;
  while (next + 1 < args.size() && StartsWith(args[next], "--")) {
    if (args[next] == "--no-previews") {
      previews = false;
      ++next;
      continue;
    }
    int value = static_cast<int>(ReadInteger(args[next + 1]));
    if (value < 1) return Usage(*platform);
    if (args[next] == "--threads") {
      threads = value;
    } else if (args[next] == "--repeat") {
      repeat = value;
      timed = true;
    } else {
      return Usage(*platform);
    }
    next += 2;
  }
  const std::string& source = args[next++];
  std::vector<ScaledImageRequest> requests;
  std::vector<std::string> outs;
  while (next < args.size()) {
    if (!requests.empty()) {
      if (args[next] != "+") return Usage(*platform);
      ++next;
    }
    if (args.size() - next < 4) return Usage(*platform);
    ScaledImageRequest request;
    request.width = static_cast<int>(ReadInteger(args[next]));
    request.height = static_cast<int>(ReadInteger(args[next + 1]));
    if (args[next + 2] != "crop" && args[next + 2] != "fit") {
      return Usage(*platform);
    }
    request.crop = args[next + 2] == "crop";
    request.allowPreview = previews;
    outs.push_back(args[next + 3]);
    next += 4;
    if (next < args.size() && args[next] != "+") {
      request.quality = static_cast<int>(ReadInteger(args[next++]));
    }
    requests.push_back(request);
  }
  if (requests.empty()) return Usage(*platform);

  struct Result {
    bool ok = true;
    std::vector<std::string> jpegs;
    CodecFailure error;
  };
  std::vector<Result> results(threads);
  auto work = [&](Result* result) {
    for (int i = 0; i < repeat && result->ok; ++i) {
      result->ok = codec->EncodeScaledJpegs(source, requests, &result->jpegs,
                                            &result->error) &&
                   result->jpegs.size() == requests.size();
    }
  };
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int i = 1; i < threads; ++i) workers.emplace_back(work, &results[i]);
  work(&results[0]);
  for (std::thread& worker : workers) worker.join();
  double elapsed = std::chrono::duration<double, std::milli>(
                       std::chrono::steady_clock::now() - start)
                       .count();

  for (const Result& result : results) {
    if (!result.ok) {
      platform->ErrorStreamWrite(FailureText(result.error) + "\n");
      return 1;
    }
    if (result.jpegs != results[0].jpegs) {
      platform->ErrorStreamWrite("threads made different pictures\n");
      return 1;
    }
  }
  for (size_t i = 0; i < outs.size(); ++i) {
    std::unique_ptr<OutputFile> file =
        platform->Files().CreateOutputFile(outs[i]);
    if (!file->Write(results[0].jpegs[i]) || !file->Commit()) {
      platform->ErrorStreamWrite("cannot write " + outs[i] + ": " +
                                 platform->DescribeError(file->ErrorCode()) +
                                 "\n");
      return 1;
    }
  }
  if (timed) {
    char line[64];
    std::snprintf(line, sizeof line, "%.1f ms per picture\n",
                  elapsed / (static_cast<double>(threads) * repeat));
    platform->ConsoleWrite(line);
    platform->ConsoleFlush();
  }
  return 0;
}
