#include "engine/core/catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/text.h"
#include "common/version.h"

namespace {

// One resource text as its lines, each without its LF; false when a line
// does not end with LF.
bool SplitLines(std::string_view text, std::vector<std::string>* lines) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    lines->emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace

// The two resource texts have one layout: a BOM, LF line ends, four header
// lines, then one entry per key, every key once and in the catalogue's
// order, and the closing line. Their texts are checked where they are
// shown (the console and page suites), so a changed text is one edit.
TEST(BuiltInResources, HoldEveryKeyOnceInTheCataloguesOrder) {
  for (auto [text, label, name] :
       {std::tuple{EnglishResourceText(), "en", "English"},
        std::tuple{KoreanResourceText(), "ko", "Korean"}}) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(StartsWith(text, "\xEF\xBB\xBF"));
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitLines(text.substr(3), &lines))
        << "every line ends with LF";
    ASSERT_EQ(lines.size(), static_cast<size_t>(kMessageCount) + 5u);
    EXPECT_EQ(lines[0],
              std::string("; Vistrane ") + name + " Language Resource");
    EXPECT_EQ(lines[1], label == std::string("ko")
                            ? "; [ko] 섹션 — 한국어 메시지"
                            : "; [en] 섹션 — English messages");
    EXPECT_EQ(lines[2], "DataSection");
    EXPECT_EQ(lines[3], std::string("  LangData_") + label + ":");
    EXPECT_EQ(lines.back(), "EndDataSection");

    MessageCatalogue loaded;
    LoadCatalogue(&loaded, label, CatalogueReload::kAlways);
    EXPECT_EQ(loaded.language, label);
    for (int i = 0; i < kMessageCount; ++i) {
      const Msg key = static_cast<Msg>(i);
      const std::string& line = lines[4 + static_cast<size_t>(i)];
      const std::string start =
          std::string("  Data.s \"") + std::string(MessageKeyName(key)) + "=";
      ASSERT_TRUE(StartsWith(line, start) && line.size() > start.size() + 1 &&
                  line.back() == '"')
          << "entry " << i << " is " << MessageKeyName(key) << ": " << line;
      // Each entry fills its own slot, with the version put in.
      const std::string value =
          line.substr(start.size(), line.size() - start.size() - 1);
      EXPECT_EQ(loaded[key], ReplaceAll(value, "{version}", kVersionText))
          << MessageKeyName(key);
    }
  }
}

TEST(ParseLanguageResource, AppliesTheEntryRules) {
  MessageCatalogue c;
  c.texts[static_cast<int>(Msg::Init)] = "kept";
  ParseLanguageResource(
      "\xEF\xBB\xBF; comment\r\n"
      "DataSection\r\n"
      "  Data.s \"HelpUsage=say \"\"hi\"\"\"\r\n"  // doubled quotes
      "  Data.s \"GenStart=a=b\"\n"                // "=" in the value
      "  Data.s \"GenFail =spaced key\"\n"         // no such key
      "\tData.s \"ScanStart=tab indented\"\n"      // not an entry
      "  Data.s \"ScanFolder=v{version} \"  \n"    // space inside kept
      "  Data.s HelpExamples=no quotes\n"
      "  Data.s \"HelpExitCode\"\n"  // no "=": empty
      "  Data.s \"=orphan\"\n"
      "  Data.s \"Unknown=x\"\n"
      "  Data.s \"GenStart=later wins\"\n"
      "; Data.s \"Init=commented\"\n"
      "EndDataSection",
      &c);
  EXPECT_EQ(c[Msg::HelpUsage], "say \"hi\"");
  EXPECT_EQ(c[Msg::GenStart], "later wins");
  EXPECT_EQ(c[Msg::GenFail], "");
  EXPECT_EQ(c[Msg::ScanStart], "");
  EXPECT_EQ(c[Msg::ScanFolder],
            std::string("v").append(kVersionText).append(" "));
  EXPECT_EQ(c[Msg::HelpExamples], "no quotes");
  EXPECT_EQ(c[Msg::HelpExitCode], "");
  EXPECT_EQ(c[Msg::Init], "kept");

  MessageCatalogue d;
  ParseLanguageResource("Data.s \"GenStart=a=b\"", &d);
  EXPECT_EQ(d[Msg::GenStart], "a=b");
}

TEST(LoadCatalogue, SkipsOnlyARepeatWhenAskedTo) {
  MessageCatalogue c;
  LoadCatalogue(&c, "ko", CatalogueReload::kUnlessLoaded);
  EXPECT_EQ(c.language, "ko");
  LoadCatalogue(&c, "en", CatalogueReload::kUnlessLoaded);
  EXPECT_EQ(c[Msg::Init], "Initializing program.");
  c.texts[static_cast<int>(Msg::Init)] = "changed";
  LoadCatalogue(&c, "en", CatalogueReload::kUnlessLoaded);
  EXPECT_EQ(c[Msg::Init], "changed");
  LoadCatalogue(&c, "en", CatalogueReload::kAlways);
  EXPECT_EQ(c[Msg::Init], "Initializing program.");
  for (const char* other : {"", "fr", "KO", "auto"}) {
    LoadCatalogue(&c, other, CatalogueReload::kAlways);
    EXPECT_EQ(c.language, "en") << other;
  }
}

TEST(DetectLanguage, UsesThePrimaryLanguageBits) {
  EXPECT_EQ(DetectLanguage(0x412), "ko");
  EXPECT_EQ(DetectLanguage(0x12), "ko");
  EXPECT_EQ(DetectLanguage(0x409), "en");
  EXPECT_EQ(DetectLanguage(0x407), "en");  // German
  EXPECT_EQ(DetectLanguage(0x411), "en");  // Japanese
  EXPECT_EQ(DetectLanguage(0x812), "ko");  // a Korean sub-language
}
