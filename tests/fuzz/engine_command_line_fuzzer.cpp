// The front end's command line, read back by the engine: for any form that
// passes the front end's checks, the engine's splitter and option reader get
// exactly the values the form holds (double quotes in them turned into "'"),
// and refuse only the empty background code the front end lets through.
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/text.h"
#include "engine/core/engine_state.h"
#include "frontend/core/engine_command_line.h"
#include "frontend/core/validation.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/front_end_fixture.h"

namespace {

// Positions of the values in the NUL-separated input. Inserting one in the middle shifts what
// existing seed files mean, and kFieldCount has to stay last because it sets how many are cut.
enum Field {
  kSource,
  kOutput,
  kExtensions,
  kThumb,
  kCount,
  kTitle,
  kBg,
  kTheme,
  kLanguage,
  kFieldCount
};

// What a form value looks like once it has crossed the command line: a "b" c is expected as a 'b'
// c.
std::string AsSent(std::string_view value) {
  return ReplaceAll(value, "\"", "'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> in = FuzzFields(data, size, kFieldCount);
  FrontEndFixture f;
  f.Build();
  SetSourceDirectory(f.state, in[kSource]);
  // Added under the path the state now holds, which may differ from the raw field.
  f.platform.AddFolder(f.state.SourceDirectory, {});
  f.Type(Control::OutputField, std::string(in[kOutput]));
  f.Type(Control::ExtensionsField, std::string(in[kExtensions]));
  f.Type(Control::ThumbField, std::string(in[kThumb]));
  f.Type(Control::CountField, std::string(in[kCount]));
  f.Type(Control::TitleField, std::string(in[kTitle]));
  f.Type(Control::BgField, std::string(in[kBg]));
  f.window.Pick(Control::ThemeList, std::string(in[kTheme]));
  f.window.Pick(Control::LanguageList, std::string(in[kLanguage]));
  // A form the front end refuses never becomes a command line, so there is nothing to compare.
  if (!ValidateInputs(f.state)) return 0;

  // A program path stands first, as in a real command line; it is dropped again before the options
  // are read.
  const std::string line =
      "\"C:\\Tools\\vistrane.exe\" " + BuildCommandLine(f.state);
  const std::vector<std::string> tokens = SplitCommandLine(line);
  FUZZ_CHECK(!tokens.empty());
  FakePlatform platform;
  platform.separator = '\\';
  platform.working_folder = f.state.SourceDirectory;
  EngineState engine;
  engine.platform = &platform;
  ApplyDefaultOptions(engine);
  LoadCatalogue(&engine.catalogue, "en", CatalogueReload::kAlways);
  const bool accepted = ParseCommandLine(
      engine, std::vector<std::string>(tokens.begin() + 1, tokens.end()));
  const std::string bg(TrimSpaces(f.Text(Control::BgField)));
  // Checked both ways: an empty code must be refused, and every other form that got this far must
  // be accepted.
  FUZZ_CHECK(accepted == !bg.empty());
  if (!accepted) return 0;

  const EngineOptions& o = engine.options;
  FUZZ_CHECK(o.sourceDir == AsSent(f.state.SourceDirectory));
  // The quotes are replaced after ".html" is joined on, since the whole name travels as one value.
  FUZZ_CHECK(o.outputPath ==
             AsSent(OutputBaseName(f.platform, f.Text(Control::OutputField)) +
                    ".html"));
  FUZZ_CHECK(o.extensionList ==
             AsSent(TrimSpaces(f.Text(Control::ExtensionsField))));
  // Compared as numbers, so the spelling of the digits does not matter.
  FUZZ_CHECK(o.thumbSize == ReadInteger(f.Text(Control::ThumbField)));
  FUZZ_CHECK(o.perPage == ReadInteger(f.Text(Control::CountField)));
  FUZZ_CHECK(o.title == AsSent(TrimSpaces(f.Text(Control::TitleField))));
  // Upper case is expected whatever was typed: "#a1b2c3" arrives as "#A1B2C3".
  FUZZ_CHECK(o.bgColor == AsciiUpper(bg));
  const std::string theme = f.Text(Control::ThemeList);
  // Theme text other than "light" or "dark" has to arrive as "light".
  FUZZ_CHECK(o.theme ==
             (theme == "light" || theme == "dark" ? theme : "light"));
  FUZZ_CHECK(o.language == f.Text(Control::LanguageList));
  // No field's text may be taken for a switch, even a title that looks like one.
  FUZZ_CHECK(!o.quiet && !o.showHelp && !o.showVersion);
  return 0;
}
