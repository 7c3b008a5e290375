// POSIX side of the platform interface: the engine as a working Linux tool,
// with "/" as its folder separator. Files and folders are
// file_system-posix.cpp's.
#include <locale.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "platform/console_buffer.h"
#include "platform/output_file-posix.h"
#include "platform/platform.h"
#include "platform/user_environment.h"

// Implements the platform calls straight on POSIX functions, with PosixPlatform holding what they
// share. Its constructor settles the arguments, the UTF-8 locale and the terminal and colour
// answers that later calls read. Console text and colour codes collect in one buffer, which goes
// to standard output through WriteAll on a flush and once more at destruction. Listing a folder
// also notes whether it is free of temporary files, and CreateOutputFile hands those notes on so
// that such a folder need not be listed again. The path methods at the end tell where a page
// lands, either with links followed or as the path is spelled.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      // Interrupted by a signal before a byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take less than it was given: with 10 bytes left and 4 taken, the next round
    // starts 4 bytes further on with 6 to go.
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

namespace {

// A plain function, so that it can be handed as the lookup to the helpers for colour, language and
// reader count. It gives null for a name that is not set.
const char* Environment(const char* name) { return std::getenv(name); }

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
    if (argc > 0) argv0_ = argv[0];
    // Gives 0 where the system has no such locale. The case mappings test for that before they use
    // it.
    utf8_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    terminal_ = ::isatty(STDOUT_FILENO) == 1;
    colour_ = WantsColour(terminal_, Environment);
  }
  ~PosixPlatform() override {
    // The flush comes first, while the buffer still exists: text appended since the last flush
    // would otherwise be lost.
    ConsoleFlush();
    if (utf8_ != static_cast<locale_t>(0)) ::freelocale(utf8_);
  }

  FileSystem& Files() const override { return *files_; }

  std::vector<std::string> Arguments() const override { return arguments_; }

  std::string ProgramPath() const override {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the length it returns. Where
    // the link cannot be read, the name the program was started with has to do.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
    return argv0_;
  }

  std::string WorkingFolder() const override { return PosixWorkingFolder(); }

  char Separator() const override { return '/'; }

  uint16_t UserUiLanguage() const override {
    return MessagesLanguage(Environment) == "ko" ? kKoreanLanguageId
                                                 : kEnglishLanguageId;
  }

  bool OsVersion(uint32_t*, uint32_t*) const override { return false; }

  LocalTime Now() const override {
    time_t now = ::time(nullptr);
    struct tm parts;
    ::localtime_r(&now, &parts);
    LocalTime t;
    // struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    return t;
  }

  void ConsoleWrite(std::string_view text) override { console_.Append(text); }
  void ConsoleFlush() override {
    console_.Flush([](std::string_view text) {
      WriteAll(STDOUT_FILENO, text.data(), text.size());
    });
  }
  // The codes go into the same buffer as the text, so a colour change keeps its place between the
  // words around it without a flush.
  void ConsoleSetColour(ConsoleColour colour) override {
    if (!colour_) return;
    switch (colour) {
      case ConsoleColour::kNormal:
        console_.Append("\x1b[0m");
        break;
      case ConsoleColour::kLightCyan:
        console_.Append("\x1b[96m");
        break;
      case ConsoleColour::kBrightWhite:
        console_.Append("\x1b[97m");
        break;
    }
  }
  bool ConsoleActsOnControls() const override { return terminal_; }
  std::string_view LineEnd() const override { return "\n"; }

  uint64_t ProcessId() const override {
    return static_cast<uint64_t>(::getpid());
  }
  bool ProcessMayRun(uint64_t process_id) const override {
    return !ProcessIsGone(process_id);
  }

  std::string DescribeError(int code) const override {
    return code > 0 ? std::strerror(code) : "unknown error";
  }

  void ErrorStreamWrite(std::string_view text) override {
    WriteAll(STDERR_FILENO, text.data(), text.size());
  }
  bool ErrorStreamActsOnControls() const override {
    return ::isatty(STDERR_FILENO) == 1;
  }

  // The bytes are returned unchanged, with no conversion from another code page.
  std::string AnsiToUtf8(std::string_view bytes) const override {
    return std::string(bytes);
  }

  std::string LowerCase(std::string_view text) const override {
    return MapCase(text, false);
  }
  std::string UpperCase(std::string_view text) const override {
    return MapCase(text, true);
  }

 private:
  // ASCII text takes a short way that needs no locale. Other text is mapped one code point to one,
  // so a letter whose capital form is two letters is not expanded.
  std::string MapCase(std::string_view text, bool upper) const {
    if (IsAscii(text)) return upper ? AsciiUpper(text) : AsciiLower(text);
    std::u32string wide = DecodeUtf8(text);
    if (utf8_ != static_cast<locale_t>(0)) {
      for (char32_t& c : wide) {
        wint_t mapped = upper ? ::towupper_l(static_cast<wint_t>(c), utf8_)
                              : ::towlower_l(static_cast<wint_t>(c), utf8_);
        c = static_cast<char32_t>(mapped);
      }
    }
    return EncodeUtf8(wide);
  }

  std::unique_ptr<FileSystem> files_ = CreateSystemFileSystem();
  std::vector<std::string> arguments_;
  std::string argv0_;
  ConsoleBuffer console_;
  locale_t utf8_;
  bool terminal_ = false;
  bool colour_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateSystemPlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}
