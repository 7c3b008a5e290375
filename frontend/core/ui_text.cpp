#include "frontend/core/ui_text.h"

#include "common/text.h"
#include "common/version.h"

#ifndef VISTRANE_CONTACT
#error "VISTRANE_CONTACT must name the maintainers' contact address"
#endif

namespace {

struct TextRow {
  std::string_view key;
  std::string_view english;
  std::string_view korean;
};

constexpr TextRow kTexts[] = {
    {"window_title", "Vistrane - HTML Gallery Generator",
     "Vistrane - HTML 갤러리 생성기"},
    {"src_dir", "Src. Dir", "소스 디렉토리"},
    {"out_name", "Out. File", "출력 파일명"},
    {"ext", "Img. Ext.", "이미지 확장자"},
    {"thumb_size", "Thumb. Size", "썸네일 크기"},
    {"img_count", "Img/Page", "이미지 개수"},
    {"page_title", "Page Title", "페이지 제목"},
    {"theme_bg", "Theme/BG", "테마/배경"},
    {"theme", "Theme", "테마"},
    {"bg_code", "BG Code", "배경 코드"},
    {"language", "Lang.", "언어 (Lang.)"},
    {"help", "Help", "도움말"},
    {"open_html", "Open HTML", "HTML 열기"},
    {"run", "Generate", "생성"},
    {"px", "px", "px"},
    {"count_unit", "ea", "개"},
    {"dot_html", ".html", ".html"},
    {"default_title", "Image Gallery", "이미지 갤러리"},
    {"pick_src", "Select Source Directory", "소스 디렉토리 선택"},
    {"notice", "Notice", "알림"},
    {"input_error", "Input Error", "입력 오류"},
    {"run_error", "Run Error", "실행 오류"},
    {"run_failed", "Run Failed", "실행 실패"},
    {"msg_need_src", "Please select a source directory.",
     "소스 디렉토리를 지정해 주세요."},
    {"msg_bad_src", "Source directory is not valid.",
     "유효한 소스 디렉토리가 아닙니다."},
    {"msg_need_out", "Please enter an output filename.",
     "출력 파일명을 입력해 주세요."},
    {"msg_need_ext", "Please enter image extensions.",
     "이미지 확장자를 입력해 주세요."},
    {"msg_bad_thumb", "Thumbnail size must be greater than 0.",
     "썸네일 크기는 1 이상의 숫자여야 합니다."},
    {"msg_bad_count", "Image count must be greater than 0.",
     "페이지당 이미지 수는 1 이상의 숫자여야 합니다."},
    {"msg_bad_bg", "Background color must be in #RRGGBB format.",
     "배경 색상은 #RRGGBB 형식이어야 합니다."},
    {"msg_engine_missing", "vistrane.exe was not found.",
     "vistrane.exe를 찾을 수 없습니다."},
    {"msg_run_fail", "Failed to run vistrane.exe.",
     "vistrane.exe 실행에 실패했습니다."},
    {"msg_no_html", "Output HTML file was not found.",
     "현재 출력 HTML 파일을 찾지 못했습니다."},
    {"msg_out_has_folder",
     "The output filename must not contain a folder (\\ or /).",
     "출력 파일명에는 폴더(\\ 또는 /)를 넣을 수 없습니다."},
    {"msg_bad_out_chars",
     "The output filename must not contain any of : * ? \" < > |.",
     "출력 파일명에는 : * ? \" < > | 문자를 쓸 수 없습니다."},
    {"msg_reserved_out",
     "The output filename must not be a reserved device name (CON, PRN, "
     "AUX, NUL, COM1-COM9, LPT1-LPT9).",
     "출력 파일명으로 장치 예약 이름(CON, PRN, AUX, NUL, COM1-COM9, "
     "LPT1-LPT9)은 쓸 수 없습니다."},
    {"msg_command_too_long",
     "The settings make a command line longer than Windows can pass (32,767 "
     "characters). Please shorten the page title or the image extensions.",
     "설정으로 만든 명령줄이 Windows가 넘길 수 있는 길이(32,767자)보다 "
     "깁니다. 페이지 제목이나 이미지 확장자를 줄여 주세요."},
    {"title_running", "running", "실행 중"},
    {"title_scanning", "scanning, {n} folders", "검색 중, 폴더 {n}개"},
    {"title_images", "{n} images", "이미지 {n}개"},
    {"title_done", "done, {n} images", "완료, 이미지 {n}개"},
    {"title_finished", "done", "완료"},
};

std::string HelpBody(bool korean) {
  const std::string crlf = "\r\n";
  std::string header = std::string("Vistrane GUI v") + kVersionText;
  if (korean) {
    return header + crlf + crlf +
           "- 이 프로그램은 vistrane.exe를 실행하는 프론트엔드입니다." + crlf +
           "- 생성 로직은 vistrane.exe가 처리합니다." + crlf + crlf +
           "연락처: " VISTRANE_CONTACT + crlf + crlf +
           "생성 완료 확인: 생성이 완료되면 [HTML 열기]가 활성화 됩니다.";
  }
  return header + crlf + crlf +
         "- This app is a frontend wrapper for vistrane.exe." + crlf +
         "- Generation logic is handled by vistrane.exe." + crlf + crlf +
         "Contact: " VISTRANE_CONTACT + crlf + crlf +
         "Generation completion check: when generation is complete, "
         "[Open HTML] becomes enabled.";
}

}  // namespace

std::string UiText(std::string_view language, std::string_view key) {
  const bool korean = language == "ko";
  if (key == "help_body") return HelpBody(korean);
  for (const TextRow& row : kTexts) {
    if (row.key == key) return std::string(korean ? row.korean : row.english);
  }
  return std::string(key);
}

std::string UiText(const FrontEndState& state, std::string_view key) {
  return UiText(state.UiLanguage, key);
}

std::string SystemUiLanguage(Platform& platform) {
  return IsKoreanLanguageId(platform.UserUiLanguage()) ? "ko" : "en";
}

std::string GroupedNumber(int64_t number) {
  const std::string digits = std::to_string(number < 0 ? -number : number);
  std::string grouped = number < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string WindowTitle(const FrontEndState& state) {
  const std::string plain = UiText(state, "window_title");
  const EngineOutput& output = state.Output;
  auto with = [&](std::string_view key, int64_t number) {
    return plain + " - " +
           ReplaceAll(UiText(state, key), "{n}", GroupedNumber(number));
  };
  if (state.Running) {
    if (output.images >= 0) return with("title_images", output.images);
    if (output.folders > 0) return with("title_scanning", output.folders);
    return plain + " - " + UiText(state, "title_running");
  }
  if (state.ShowingSuccess) {
    if (output.images >= 0) return with("title_done", output.images);
    return plain + " - " + UiText(state, "title_finished");
  }
  return plain;
}

void RelabelControls(FrontEndState& state) {
  struct Label {
    Control control;
    const char* key;
  };
  static constexpr Label kLabels[] = {
      {Control::SourceLabel, "src_dir"},
      {Control::OutputLabel, "out_name"},
      {Control::OutputSuffixLabel, "dot_html"},
      {Control::ExtensionsLabel, "ext"},
      {Control::ThumbLabel, "thumb_size"},
      {Control::CountLabel, "img_count"},
      {Control::TitleLabel, "page_title"},
      {Control::ThemeBgLabel, "theme_bg"},
      {Control::ThemeLabel, "theme"},
      {Control::BgLabel, "bg_code"},
      {Control::LanguageLabel, "language"},
      {Control::ThumbUnitLabel, "px"},
      {Control::CountUnitLabel, "count_unit"},
      {Control::HelpButton, "help"},
      {Control::OpenHtmlButton, "open_html"},
      {Control::GenerateButton, "run"},
  };
  state.window->SetText(Control::MainWindow, WindowTitle(state));
  for (const Label& label : kLabels) {
    state.window->SetText(label.control, UiText(state, label.key));
  }
}

void ApplyLanguage(FrontEndState& state) {
  WindowSystem& window = *state.window;
  const std::string title = window.GetText(Control::TitleField);
  const std::string chosen =
      state.platform->LowerCase(window.GetText(Control::LanguageList));
  if (chosen == "auto") {
    state.UiLanguage = SystemUiLanguage(*state.platform);
  } else if (chosen == "ko" || chosen == "en") {
    state.UiLanguage = chosen;
  } else {
    state.UiLanguage = "en";
  }
  RelabelControls(state);
  // Only an untouched default title follows the language; anything the user
  // typed, even a variant in other letter case, is theirs.
  if (title == UiText("ko", "default_title") ||
      title == UiText("en", "default_title")) {
    window.SetText(Control::TitleField, UiText(state, "default_title"));
  }
}
