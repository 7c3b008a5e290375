/*
 * Turns the output field into a file name and checks the form's inputs. OutputBaseName gives the
 * name without its ending, OutputNameProblem judges it, and OutputHtmlPath joins it to the source
 * folder, so the check and the path rest on the same name. ValidateInputs goes through the inputs
 * in a fixed order and shows one message, for the first problem it meets.
 */
#include "frontend/core/validation.h"

#include "common/text.h"

namespace {

// The byte offset where the last count characters (code points) begin, or
// npos when text is shorter.
size_t StartOfLastCharacters(std::string_view text, size_t count) {
  size_t seen = 0;
  // Testing i before lowering it ends the loop at 0 without the unsigned index wrapping into use.
  // For "page.html" and 5 characters the result is 4, the place of the dot.
  for (size_t i = text.size(); i-- > 0;) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 &&
        ++seen == count) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Names Windows keeps for devices, with or without an extension: "con.html"
// opens the console, not a file.
bool IsReservedDeviceName(Platform& platform, std::string_view name) {
  // Only the part before the first dot counts, and spaces at its end do not: "nul .txt" is judged
  // as "nul". Without a dot the whole name is taken.
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  stem = platform.UpperCase(stem);
  static constexpr std::string_view kDevices[] = {"CON", "PRN",    "AUX",
                                                  "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (stem == device) return true;
  }
  if (!StartsWith(stem, "COM") && !StartsWith(stem, "LPT")) return false;
  // Ports 1 to 9, also written with the superscript digits Windows takes
  // for them (U+00B9, U+00B2, U+00B3).
  const std::string_view port = std::string_view(stem).substr(3);
  // "COM1" is reserved, while "COM", "COM0" and "COM10" are not. The superscript digits take two
  // bytes each in UTF-8, hence the comparison as strings.
  return (port.size() == 1 && port[0] >= '1' && port[0] <= '9') ||
         port == "\xC2\xB9" || port == "\xC2\xB2" || port == "\xC2\xB3";
}

// A control character cannot be seen in the field, so it is named: "U+0009,
// Tab".
std::string ControlCharacterName(std::string_view language, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Unsigned, so that the shift gives a valid index into kHex. A tab (9) yields the digits 0 and
  // 9, thus "U+0009".
  const auto code = static_cast<unsigned char>(c);
  std::string name = "U+00";
  name += kHex[code >> 4];
  name += kHex[code & 0xF];
  if (c == '\t') name += ", " + UiText(language, Ui::CharTab);
  return name;
}

}  // namespace

std::string OutputNameProblem(Platform& platform, std::string_view language,
                              std::string_view base_name) {
  if (base_name.find_first_of("\\/") != std::string_view::npos) {
    return UiText(language, Ui::MsgOutHasFolder);
  }
  for (char c : base_name) {
    // Without the cast, bytes of Korean letters could be negative where char is signed and would
    // pass for control characters.
    if (static_cast<unsigned char>(c) < 0x20) {
      return ReplaceAll(UiText(language, Ui::MsgControlInOut), "{c}",
                        ControlCharacterName(language, c));
    }
  }
  if (base_name.find_first_of(":*?\"<>|") != std::string_view::npos) {
    return UiText(language, Ui::MsgBadOutChars);
  }
  if (IsReservedDeviceName(platform, base_name)) {
    return UiText(language, Ui::MsgReservedOut);
  }
  return "";
}

std::string OutputBaseName(Platform& platform, std::string_view text) {
  std::string_view name = TrimSpaces(text);
  if (name.empty()) return "index";
  // Counted in characters, so the cut cannot fall inside one. Only one ending goes: "a.html.html"
  // becomes "a.html", and OutputHtmlPath adds the other back.
  const size_t tail = StartOfLastCharacters(name, 5);
  if (tail != std::string_view::npos &&
      platform.LowerCase(name.substr(tail)) == ".html") {
    name = name.substr(0, tail);
  }
  return std::string(name);
}

std::string OutputHtmlPath(FrontEndState& state) {
  // Callers take the empty result to mean that there is no page to look for.
  if (state.SourceDirectory.empty()) return "";
  return WithTrailingSeparator(state.SourceDirectory) +
         OutputBaseName(*state.platform,
                        state.window->GetText(Control::OutputField)) +
         ".html";
}

std::string WithTrailingSeparator(std::string_view path) {
  if (path.empty()) return "";
  // A drive root keeps its backslash when stored, so "C:\" must not get a second one.
  if (path.back() == '\\' || path.back() == '/') return std::string(path);
  return std::string(path) + "\\";
}

bool IsValidBackgroundCode(std::string_view code) {
  const std::string_view c = TrimSpaces(code);
  // The background code is optional; blank counts as valid.
  if (c.empty()) return true;
  if (c.size() != 7 || c[0] != '#') return false;
  for (char digit : c.substr(1)) {
    if (!IsHexDigit(digit)) return false;
  }
  return true;
}

bool ValidateInputs(FrontEndState& state) {
  WindowSystem& window = *state.window;
  Platform& platform = *state.platform;
  std::string failed;
  if (state.SourceDirectory.empty()) {
    failed = UiText(state, Ui::MsgNeedSrc);
  } else if (!platform.Files().FolderExists(state.SourceDirectory)) {
    failed = UiText(state, Ui::MsgBadSrc);
  } else if (const std::string output =
                 OutputBaseName(platform, window.GetText(Control::OutputField));
             output.empty()) {
    // Reached when the field holds just ".html", which leaves nothing once the ending is cut. A
    // blank field does not come here, as it becomes "index".
    failed = UiText(state, Ui::MsgNeedOut);
  } else if (std::string problem =
                 OutputNameProblem(platform, state.UiLanguage, output);
             !problem.empty()) {
    // The variable output, declared in the condition before, stays in scope for the later
    // branches, which is why the name check has to follow it in this chain.
    failed = std::move(problem);
  } else if (TrimSpaces(window.GetText(Control::ExtensionsField)).empty()) {
    failed = UiText(state, Ui::MsgNeedExt);
  } else if (ReadInteger(window.GetText(Control::ThumbField)) <= 0) {
    failed = UiText(state, Ui::MsgBadThumb);
  } else if (ReadInteger(window.GetText(Control::CountField)) <= 0) {
    failed = UiText(state, Ui::MsgBadCount);
  } else if (!IsValidBackgroundCode(window.GetText(Control::BgField))) {
    failed = UiText(state, Ui::MsgBadBg);
  }
  if (failed.empty()) return true;
  window.ShowMessage(MessageKind::Warning, UiText(state, Ui::InputError),
                     failed);
  return false;
}
