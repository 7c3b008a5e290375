/*
 * Holds the form's wording in English and Korean and returns the one that fits a language. UiText
 * uses the number of the id as the index into kTexts and picks the column; only the help text is
 * put together at run time, since it carries the version. That lookup does no range check of its
 * own, so a compile-time check keeps the table in step with Ui. The build has to define
 * VISTRANE_CONTACT, which goes into the help text.
 */
#include "frontend/core/ui_text.h"

#include <iterator>

#include "common/version.h"

#ifndef VISTRANE_CONTACT
#error "VISTRANE_CONTACT must name the maintainers' contact address"
#endif

namespace {

// One text in both languages. A new one needs its id in Ui before HelpBody and its row at the same
// place in the table. Placeholders must be spelt alike in both columns: OutputNameProblem, for
// one, replaces {c} in whichever text comes back, and a misspelt one would be shown as it stands.
struct TextRow {
  // Read only by the order check; the lookup goes by position.
  Ui id;
  std::string_view english;
  // Needed even where both languages look the same, as with "px": there is no fallback to English,
  // so an empty column would give an empty text.
  std::string_view korean;
};

// In the order of Ui, which the lookup relies on (checked below).
constexpr TextRow kTexts[] = {
    {Ui::WindowTitle, "Vistrane - HTML Gallery Generator",
     "Vistrane - HTML 갤러리 생성기"},
    {Ui::SourceDir, "Src. Dir", "소스 디렉토리"},
    {Ui::OutName, "Out. File", "출력 파일명"},
    {Ui::Ext, "Img. Ext.", "이미지 확장자"},
    {Ui::ThumbSize, "Thumb. Size", "썸네일 크기"},
    {Ui::ImgCount, "Img/Page", "이미지 개수"},
    {Ui::PageTitle, "Page Title", "페이지 제목"},
    {Ui::ThemeBg, "Theme/BG", "테마/배경"},
    {Ui::Theme, "Theme", "테마"},
    {Ui::BgCode, "BG Code", "배경 코드"},
    {Ui::Language, "Lang.", "언어 (Lang.)"},
    {Ui::Thumbnails, "Small copies in a folder", "작은 사본을 폴더에 만들기"},
    {Ui::Help, "Help", "도움말"},
    {Ui::OpenHtml, "Open HTML", "HTML 열기"},
    {Ui::Run, "Generate", "생성"},
    {Ui::Stop, "Stop", "중지"},
    {Ui::Px, "px", "px"},
    {Ui::CountUnit, "ea", "개"},
    {Ui::DotHtml, ".html", ".html"},
    {Ui::DefaultTitle, "Image Gallery", "이미지 갤러리"},
    {Ui::PickSrc, "Select Source Directory", "소스 디렉토리 선택"},
    {Ui::Notice, "Notice", "알림"},
    {Ui::InputError, "Input Error", "입력 오류"},
    {Ui::RunError, "Run Error", "실행 오류"},
    {Ui::RunFailed, "Run Failed", "실행 실패"},
    {Ui::MsgNeedSrc, "Please select a source directory.",
     "소스 디렉토리를 지정해 주세요."},
    {Ui::MsgBadSrc, "Source directory is not valid.",
     "유효한 소스 디렉토리가 아닙니다."},
    {Ui::MsgNeedOut, "Please enter an output filename.",
     "출력 파일명을 입력해 주세요."},
    {Ui::MsgNeedExt, "Please enter image extensions.",
     "이미지 확장자를 입력해 주세요."},
    {Ui::MsgBadThumb, "Thumbnail size must be greater than 0.",
     "썸네일 크기는 1 이상의 숫자여야 합니다."},
    {Ui::MsgBadCount, "Image count must be greater than 0.",
     "페이지당 이미지 수는 1 이상의 숫자여야 합니다."},
    {Ui::MsgBadBg, "Background color must be in #RRGGBB format.",
     "배경 색상은 #RRGGBB 형식이어야 합니다."},
    {Ui::MsgEngineMissing, "vistrane.exe was not found.",
     "vistrane.exe를 찾을 수 없습니다."},
    {Ui::MsgRunFail, "Failed to run vistrane.exe.",
     "vistrane.exe 실행에 실패했습니다."},
    {Ui::MsgNoHtml, "Output HTML file was not found.",
     "현재 출력 HTML 파일을 찾지 못했습니다."},
    {Ui::MsgOutHasFolder,
     "The output filename must not contain a folder (\\ or /).",
     "출력 파일명에는 폴더(\\ 또는 /)를 넣을 수 없습니다."},
    {Ui::MsgBadOutChars,
     "The output filename must not contain any of : * ? \" < > |.",
     "출력 파일명에는 : * ? \" < > | 문자를 쓸 수 없습니다."},
    {Ui::MsgReservedOut,
     "The output filename must not be a reserved device name (CON, PRN, "
     "AUX, NUL, COM1-COM9, LPT1-LPT9).",
     "출력 파일명으로 장치 예약 이름(CON, PRN, AUX, NUL, COM1-COM9, "
     "LPT1-LPT9)은 쓸 수 없습니다."},
    {Ui::MsgControlInOut,
     "The output filename must not contain a control character ({c}).",
     "출력 파일명에는 제어 문자({c})를 쓸 수 없습니다."},
    {Ui::CharTab, "Tab", "탭"},
    {Ui::MsgCommandTooLong,
     "The settings make a command line longer than Windows can pass (32,767 "
     "characters). Please shorten the page title or the image extensions.",
     "설정으로 만든 명령줄이 Windows가 넘길 수 있는 길이(32,767자)보다 "
     "깁니다. 페이지 제목이나 이미지 확장자를 줄여 주세요."},
    {Ui::MsgBusyDrop,
     "A run is in progress; the dropped folder was not taken. Drop it again "
     "when the run has ended, or press Stop.",
     "생성 중이라 놓은 폴더를 받지 않았습니다. 생성이 끝난 뒤 다시 놓거나 "
     "[중지]를 누르세요."},
    {Ui::TitleSeveralDropped, "of {n} dropped items, the folder {name} is used",
     "놓은 항목 {n}개 중 {name} 폴더를 씁니다"},
    {Ui::TitleRunning, "running", "실행 중"},
    {Ui::TitleScanning, "scanning, {n} folders", "검색 중, 폴더 {n}개"},
    {Ui::TitleImages, "{n} images", "이미지 {n}개"},
    {Ui::TitleThumbnails, "thumbnails, {n}", "썸네일, {n}"},
    {Ui::TitleDone, "done, {n} images", "완료, 이미지 {n}개"},
    {Ui::TitleFinished, "done", "완료"},
    {Ui::TitleStopped, "stopped", "중지됨"},
    {Ui::TitleScanningOne, "scanning, {n} folder", "검색 중, 폴더 {n}개"},
    {Ui::TitleImagesOne, "{n} image", "이미지 {n}개"},
    {Ui::TitleDoneOne, "done, {n} image", "완료, 이미지 {n}개"},
    {Ui::ThumbnailsTip,
     "Makes small copies of the pictures for the page's grid, in a folder "
     "beside the page named after it (index_files for index.html), so a big "
     "folder opens quickly. Keep the page and that folder together.",
     "페이지의 격자에 보일 작은 사본을 페이지 옆, 페이지 이름을 딴 폴더"
     "(index.html이면 index_files)에 만들어 큰 폴더도 빨리 열립니다. 페이지와 "
     "그 폴더를 함께 두세요."},
};

// Two tests together show that the table is complete: each row's id equals its index, and the
// number of rows equals the number of ids before HelpBody.
constexpr bool InUiOrder() {
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    // If the rows of SourceDir (1) and OutName (2) were swapped, index 1 would hold id 2 and the
    // build would stop.
    if (static_cast<size_t>(kTexts[i].id) != i) return false;
  }
  // Catches rows missing at the end, which the loop cannot notice. HelpBody must remain the last
  // id: one placed after it would pass this check, and UiText would then read beyond the table.
  return std::size(kTexts) == static_cast<size_t>(Ui::HelpBody);
}
static_assert(InUiOrder(), "kTexts must hold every Ui text once, in order");

std::string HelpBody(bool korean) {
  const std::string crlf = "\r\n";
  std::string header = std::string("Vistrane GUI v") + kVersionText;
  if (korean) {
    // VISTRANE_CONTACT has no + before it because it must be a string literal, which the compiler
    // joins to the one in front. The bracketed button name repeats the Korean label of
    // Ui::OpenHtml, so the two have to be changed together.
    return header + crlf + crlf +
           "- 이 프로그램은 vistrane.exe를 실행하는 프론트엔드입니다." + crlf +
           "- 생성 로직은 vistrane.exe가 처리합니다." + crlf + crlf +
           "연락처: " VISTRANE_CONTACT + crlf + crlf +
           "생성 완료 확인: 생성이 완료되면 [HTML 열기]가 활성화 됩니다.";
  }
  // Says the same as the Korean text above; a change to one needs the other, and "[Open HTML]"
  // follows the English label of Ui::OpenHtml.
  return header + crlf + crlf +
         "- This app is a frontend wrapper for vistrane.exe." + crlf +
         "- Generation logic is handled by vistrane.exe." + crlf + crlf +
         "Contact: " VISTRANE_CONTACT + crlf + crlf +
         "Generation completion check: when generation is complete, "
         "[Open HTML] becomes enabled.";
}

}  // namespace

std::string UiText(std::string_view language, Ui id) {
  // Compared exactly, so "KO" would give English; ApplyLanguage lower-cases the choice before it
  // stores it.
  const bool korean = language == "ko";
  // Has to come before the lookup: HelpBody has no row, and its number is one past the last index.
  if (id == Ui::HelpBody) return HelpBody(korean);
  const TextRow& row = kTexts[static_cast<size_t>(id)];
  return std::string(korean ? row.korean : row.english);
}

std::string UiText(const FrontEndState& state, Ui id) {
  return UiText(state.UiLanguage, id);
}

std::string SystemUiLanguage(Platform& platform) {
  // The answer is one of the two codes and never "auto", so ApplyLanguage can store it as it is.
  return IsKoreanLanguageId(platform.UserUiLanguage()) ? "ko" : "en";
}
