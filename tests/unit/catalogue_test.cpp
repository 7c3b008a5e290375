#include "engine/core/catalogue.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace {

struct KeyRow {
  const char* key;
  const char* english;
  const char* korean;
};

// Every key in resource order with both texts before "{version}" is filled.
const KeyRow kKeyTable[] = {
    {"ConsoleTitle", "Vistrane v{version}", "Vistrane v{version}"},
    {"Init", "Initializing program.", "프로그램을 초기화합니다."},
    {"ScanStart", "Starting image file scan in subdirectories...",
     "하위 디렉토리 이미지 파일 검색을 시작합니다..."},
    {"ScanFolder", "Scanning: ", "스캔: "},
    {"ScanComplete",
     "Scan complete. Total files found: ", "검색 완료. 총 발견된 파일 수: "},
    {"ExtensionStats", "Extension stats: ", "확장자 통계: "},
    {"TotalFiles", "Total: ", "전체: "},
    {"GenStart", "Starting HTML file generation...",
     "HTML 파일 생성을 시작합니다..."},
    {"GenSuccess", "[Success] HTML gallery created successfully: ",
     "[성공] HTML 갤러리가 성공적으로 생성되었습니다: "},
    {"GenFail", "[Error] Failed to create HTML file.",
     "[오류] HTML 파일을 생성할 수 없습니다."},
    {"PressEnter", "Press [Enter] key to exit...",
     "종료하려면 [Enter] 키를 누르세요..."},
    {"ErrorInvalidOption",
     "[Error] Unknown option: ", "[오류] 존재하지 않는 옵션: "},
    {"ErrorPathNotFound", "[Error] Source directory does not exist: ",
     "[오류] 소스 디렉토리가 존재하지 않습니다: "},
    {"ErrorFileCreateFail", "[Error] Failed to create HTML file.",
     "[오류] HTML 파일을 생성할 수 없습니다."},
    {"ErrorNoImages", "[Warning] No image files found.",
     "[경고] 발견된 이미지 파일이 없습니다."},
    {"ErrorXPSupported",
     "[Error] Windows XP is not supported. Please use Windows 7 or later.",
     "[오류] Windows XP는 지원되지 않습니다. Windows 7 이상을 사용하세요."},
    {"CommandLineOptions", "Active configuration:", "활성 설정:"},
    {"ConsoleBuild", "Build: ", "빌드: "},
    {"ConsoleDetectedLang", "Detected Language: ", "감지된 언어: "},
    {"ConsoleSelectedLang", "Selected Language: ", "선택된 언어: "},
    {"PaginationInfo", "Pagination: %d pages generated (%d images per page)",
     "페이지네이션: %d 페이지 생성 (페이지당 %d 개 이미지)"},
    {"ExitCodeSuccess", "Success", "성공"},
    {"ExitCodeParamError", "Parameter error", "파라미터 오류"},
    {"ExitCodePathError", "Path error (source directory not found)",
     "경로 오류 (소스 디렉토리 없음)"},
    {"ExitCodeOutputError", "Output error (failed to create HTML file)",
     "출력 오류 (HTML 파일 생성 실패)"},
    {"HTMLTitle", "Image Gallery", "이미지 갤러리"},
    {"HTMLGalleryTitle", "Image Gallery", "이미지 갤러리"},
    {"HTMLCreateDate", "📅 Created", "📅 생성일"},
    {"HTMLFolder", "📁 Folder", "📁 폴더"},
    {"HTMLTotalFiles", "📊 Total Files", "📊 총 파일"},
    {"HTMLTableHeaderIndex", "#", "#"},
    {"HTMLTableHeaderPath", "Directory Path (Click to copy path)",
     "디렉토리 경로 (클릭하면 경로 복사)"},
    {"HTMLTableHeaderFilename", "Filename (Click to preview)",
     "파일명 (클릭하면 미리보기)"},
    {"HTMLPathCopyButton", " Copy", " 복사"},
    {"HTMLFilePreviewLink", "Preview", "미리보기"},
    {"HTMLLightboxClose", "Close (Esc)", "닫기 (Esc)"},
    {"HTMLLightboxPrev", "Previous ()", "이전 ()"},
    {"HTMLLightboxNext", "Next ()", "다음 ()"},
    {"HTMLPaginationPrev", "Previous", "이전"},
    {"HTMLPaginationNext", "Next", "다음"},
    {"HTMLPaginationPage", "Page", "페이지"},
    {"HTMLPaginationOf", "/", "/"},
    {"TestHarnessTitle", "Test Suite", "테스트 스위트"},
    {"TestHarnessUID", "UID", "UID"},
    {"TestHarnessExpected", "Expected", "기대값"},
    {"TestHarnessActual", "Actual", "실제값"},
    {"TestHarnessResult", "Result", "결과"},
    {"TestHarnessPass", "PASS", "PASS"},
    {"TestHarnessFail", "FAIL", "FAIL"},
    {"TestHarnessTotal", "TOTAL", "TOTAL"},
    {"TestHarnessVerdictStable", "RUNTIME TEST HARNESS STABLE.",
     "RUNTIME TEST HARNESS STABLE."},
    {"TestHarnessVerdictFailed", "RUNTIME TEST HARNESS FAILED.",
     "RUNTIME TEST HARNESS FAILED."},
    {"HelpDescription", "Convert image folder to HTML gallery",
     "이미지 폴더를 HTML 갤러리로 변환"},
    {"HelpUsage", "Usage:", "사용법:"},
    {"HelpMainOptions", "Main options:", "주요 옵션:"},
    {"HelpSystemOptions", "System options:", "시스템 옵션:"},
    {"HelpExitCode", "Exit Code:", "Exit Code:"},
    {"HelpExamples", "Examples:", "예시:"},
    {"ThumbnailProgress", "Thumbnails: ", "썸네일: "},
    {"ThumbnailFailed", "[Warning] No thumbnail, the original is shown: ",
     "[경고] 썸네일을 만들 수 없어 원본을 표시합니다: "},
    {"ThumbnailNoDecoder",
     "[Warning] No decoder on this system, originals are shown (HEIC/HEIF on "
     "Windows needs the HEIF Image Extensions): ",
     "[경고] 이 시스템에 디코더가 없어 원본을 표시합니다 (Windows의 "
     "HEIC/HEIF는 HEIF 이미지 확장이 필요합니다): "},
    {"UnshowableFiles",
     "[Warning] Browsers cannot show some files found (HEIC, HEIF, TIFF, JPEG "
     "XL); --thumbnails makes copies they show. Files: ",
     "[경고] 브라우저가 표시할 수 없는 파일이 있습니다 (HEIC, HEIF, TIFF, JPEG "
     "XL). --thumbnails 옵션이 표시 가능한 사본을 만듭니다. 파일 수: "},
};

std::string Filled(const char* text) {
  return ReplaceAll(text, "{version}", "0.145");
}

}  // namespace

TEST(BuiltInResources, HoldEveryKeyWithBothTexts) {
  ASSERT_EQ(std::size(kKeyTable), static_cast<size_t>(kMessageCount));
  MessageCatalogue en, ko;
  LoadCatalogue(&en, "en", CatalogueReload::kAlways);
  LoadCatalogue(&ko, "ko", CatalogueReload::kAlways);
  EXPECT_EQ(en.language, "en");
  EXPECT_EQ(ko.language, "ko");
  for (int i = 0; i < kMessageCount; ++i) {
    const KeyRow& row = kKeyTable[i];
    Msg key = static_cast<Msg>(i);
    EXPECT_EQ(MessageKeyName(key), row.key);
    EXPECT_EQ(en[key], Filled(row.english)) << row.key;
    EXPECT_EQ(ko[key], Filled(row.korean)) << row.key;
  }
}

TEST(BuiltInResources, KeepTheirExactLayout) {
  for (auto [text, label, name] :
       {std::tuple{EnglishResourceText(), "en", "English"},
        std::tuple{KoreanResourceText(), "ko", "Korean"}}) {
    ASSERT_TRUE(StartsWith(text, "\xEF\xBB\xBF"));
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    std::vector<std::string> lines;
    std::string_view rest = text.substr(3);
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      ASSERT_NE(end, std::string_view::npos) << "every line ends with LF";
      lines.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(kMessageCount) + 5u);
    EXPECT_EQ(lines[0],
              std::string("; Vistrane ") + name + " Language Resource");
    EXPECT_EQ(lines[1], label == std::string("ko")
                            ? "; [ko] 섹션 — 한국어 메시지"
                            : "; [en] 섹션 — English messages");
    EXPECT_EQ(lines[2], "DataSection");
    EXPECT_EQ(lines[3], std::string("  LangData_") + label + ":");
    EXPECT_EQ(lines.back(), "EndDataSection");
    for (int i = 0; i < kMessageCount; ++i) {
      const KeyRow& row = kKeyTable[i];
      EXPECT_EQ(lines[4 + i],
                std::string("  Data.s \"") + row.key + "=" +
                    (label == std::string("ko") ? row.korean : row.english) +
                    "\"");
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
  EXPECT_EQ(c[Msg::ScanFolder], "v0.145 ");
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
