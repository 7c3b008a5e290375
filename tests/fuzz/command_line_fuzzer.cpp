// The engine's own command line: split, then read as options. Splitting
// never leaves a quote in a token, and the tokens written back with quotes
// split into the same tokens. Reading either succeeds with a usable colour
// and nothing on the console, or fails after a console line.
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/text.h"
#include "engine/core/engine_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> tokens =
      SplitCommandLine(FuzzText(data, size));

  std::string rejoined;
  for (const std::string& token : tokens) {
    FUZZ_CHECK(token.find('"') == std::string::npos);
    rejoined += " \"" + token + "\"";
  }
  FUZZ_CHECK(SplitCommandLine(rejoined) == tokens);

  if (tokens.empty()) return 0;
  FakePlatform platform;
  platform.separator = '\\';
  platform.working_folder = "C:\\Work";
  EngineState engine;
  engine.platform = &platform;
  ApplyDefaultOptions(engine);
  LoadCatalogue(&engine.catalogue, "en", CatalogueReload::kAlways);
  const std::vector<std::string> arguments(tokens.begin() + 1, tokens.end());
  if (ParseCommandLine(engine, arguments)) {
    FUZZ_CHECK(IsValidColor(engine.options.bgColor));
    FUZZ_CHECK(platform.console.empty());
  } else if (!engine.options.quiet) {
    FUZZ_CHECK(EndsWith(platform.console, platform.LineEnd()));
  }
  return 0;
}
