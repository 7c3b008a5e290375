#include "engine/core/output_target.h"

#include <string>

#include "common/text.h"

namespace {

// The last name of a path, split the way the platform splits it: on POSIX
// a backslash is part of a name.
std::string_view FileNameOf(std::string_view path, char separator) {
  size_t i = path.size();
  while (i > 0 && !IsFolderSeparator(path[i - 1], separator)) --i;
  return path.substr(i);
}

// Names as the platform compares them: exactly on POSIX, regardless of
// case on Windows.
bool SameName(EngineState& engine, std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  return engine.Separator() == '\\' && engine.platform->ComparableName(a) ==
                                           engine.platform->ComparableName(b);
}

}  // namespace

bool OutputIsAnImage(EngineState& engine, std::string_view path,
                     const std::vector<ImageEntry>& images) {
  Platform& platform = *engine.platform;
  FileIdentity target;
  if (!platform.IdentifyFile(path, &target)) return false;
  // A file with one name is reached only through that name (or through a
  // link named as the path is), so only images of those names need asking
  // who they are; a scan of a million files stays one pass over names.
  const std::string_view given = FileNameOf(path, engine.Separator());
  for (const ImageEntry& image : images) {
    const std::string_view name = FileNameOf(image, engine.Separator());
    if (target.links <= 1 && !SameName(engine, name, given) &&
        !SameName(engine, name, target.name)) {
      continue;
    }
    FileIdentity candidate;
    if (platform.IdentifyFile(engine.options.sourceDir + image, &candidate) &&
        candidate.SameFileAs(target)) {
      return true;
    }
  }
  return false;
}

bool ReportOutputFailure(EngineState& engine, std::string_view path,
                         std::string_view reason, int code) {
  // A batch run asked for silence on both streams: the exit code tells.
  if (engine.options.quiet) return false;
  Platform& platform = *engine.platform;
  std::string line = "vistrane: cannot write ";
  line.append(path).append(": ").append(reason);
  if (code != 0) line.append(" (error ").append(std::to_string(code)) += ')';
  // The path is the user's and may hold sequences a terminal would obey.
  if (platform.ErrorStreamActsOnControls()) line = TerminalSafeText(line);
  line.append(platform.LineEnd());
  platform.ErrorStreamWrite(line);
  return false;
}
