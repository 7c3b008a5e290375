// The front end's interface texts in English and Korean, and the choice of
// language. The engine has its own catalogue; the two share nothing.
#pragma once

#include <string>
#include <string_view>

#include "frontend/core/front_end_state.h"
#include "platform/platform.h"

// Every text the form shows. An id, not a string key, so a misspelt name
// fails to build instead of showing itself on the form.
enum class Ui {
  WindowTitle,
  SourceDir,
  OutName,
  Ext,
  ThumbSize,
  ImgCount,
  PageTitle,
  ThemeBg,
  Theme,
  BgCode,
  Language,
  Thumbnails,
  Help,
  OpenHtml,
  Run,
  Stop,
  Px,
  CountUnit,
  DotHtml,
  DefaultTitle,
  PickSrc,
  Notice,
  InputError,
  RunError,
  RunFailed,
  MsgNeedSrc,
  MsgBadSrc,
  MsgNeedOut,
  MsgNeedExt,
  MsgBadThumb,
  MsgBadCount,
  MsgBadBg,
  MsgEngineMissing,
  MsgRunFail,
  MsgNoHtml,
  MsgOutHasFolder,
  MsgBadOutChars,
  MsgReservedOut,
  MsgControlInOut,
  CharTab,
  MsgCommandTooLong,
  MsgBusyDrop,
  TitleSeveralDropped,
  TitleRunning,
  TitleScanning,
  TitleImages,
  TitleThumbnails,
  TitleDone,
  TitleFinished,
  TitleStopped,
  // The singular forms, for a count of one.
  TitleScanningOne,
  TitleImagesOne,
  TitleDoneOne,
  ThumbnailsTip,
  HelpBody,
};

// The text of id in language: Korean for "ko", English otherwise.
std::string UiText(std::string_view language, Ui id);
// The same in the state's current language: texts are looked up when they
// are shown, so every message speaks the language of that moment.
std::string UiText(const FrontEndState& state, Ui id);

// "ko" when the user's interface language is Korean, else "en".
std::string SystemUiLanguage(Platform& platform);
