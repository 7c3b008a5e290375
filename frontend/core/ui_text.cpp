#include "frontend/core/ui_text.h"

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

void RelabelControls(FrontEndState& state) {
  struct Label {
    Control control;
    const char* key;
  };
  static constexpr Label kLabels[] = {
      {Control::MainWindow, "window_title"},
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
