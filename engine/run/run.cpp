#include "engine/run/run.h"

#include "common/text.h"
#include "engine/core/console.h"
#include "engine/core/output_target.h"
#include "engine/core/scan.h"
#include "engine/page/page_writer.h"
#include "engine/thumbnails/browser_formats.h"
#include "engine/thumbnails/copies_folder.h"
#include "engine/thumbnails/image_copies.h"

namespace {

constexpr char kDefaultTitle[] = "Image Gallery";

enum class AutoLanguage {
  // The first load (before the command line) leaves the setting at "auto",
  // so that a run without --lang still counts as detected after the second.
  kLeaveSetting,
  kStoreDetected,
};

// "auto" becomes the system's language.
void ResolveLanguage(EngineState& engine, AutoLanguage setting) {
  std::string language = engine.options.language;
  engine.languageAutoDetected = language == "auto";
  if (engine.languageAutoDetected) {
    language = DetectLanguage(engine.platform->UserUiLanguage());
  }
  if (setting == AutoLanguage::kStoreDetected) {
    engine.options.language = language;
  }
  LoadCatalogue(&engine.catalogue, language, CatalogueReload::kAlways);
}

// Start-up up to the normalised options. Returns 0 to go on, otherwise the
// exit code to end with.
int InitEngine(EngineState& engine, const LibraryBlocks& blocks) {
  ApplyDefaultOptions(engine);
  // Loaded before the command line is read, so that its errors are already
  // in the user's language.
  ResolveLanguage(engine, AutoLanguage::kLeaveSetting);
  if (!PrepareEmbeddedLibraries(blocks, &engine.libraries)) {
    PrintLine(engine, engine.Text(Msg::GenFail));
    return kExitOutputError;
  }
  // Only "winxp" ends the run here; "unknown", which also stands for a failed version query, goes
  // on.
  if (WindowsVersionName(*engine.platform) == "winxp") {
    PrintLine(engine, engine.Text(Msg::ErrorXPSupported));
    return kExitParamError;
  }
  if (!ParseCommandLine(engine, engine.platform->Arguments())) {
    return kExitParamError;
  }
  // Repeated because the command line may have named another language. The title below needs the
  // catalogue this loads.
  ResolveLanguage(engine, AutoLanguage::kStoreDetected);

  EngineOptions& o = engine.options;
  // Image names are appended to this path directly, so "pics" must become "pics/" for "pics/a.jpg"
  // to result. The empty test comes first because back() needs a character.
  if (o.sourceDir.empty() ||
      !IsFolderSeparator(o.sourceDir.back(), engine.Separator())) {
    o.sourceDir.push_back(engine.Separator());
  }
  if (o.title == kDefaultTitle) o.title = engine.Text(Msg::HTMLTitle);
  return kExitSuccess;
}

// The thumbnails and viewer copies beside the page, before the page that
// points at them. False after an output failure has been reported. A page
// that is no file in a folder is written without copies: the originals
// serve it as they serve any page, and a command line that works without
// --thumbnails works with it.
bool MakeCopies(EngineState& engine, std::string_view output_path,
                CopiesFolder* folder, bool opened, CopyNameSet* in_use) {
  Platform& platform = *engine.platform;
  int error_code = 0;
  switch (opened
              ? CopiesFolderCheck::kReady
              : OpenCopiesFolder(platform, output_path, folder, &error_code)) {
    case CopiesFolderCheck::kReady:
      break;
    case CopiesFolderCheck::kNoPlace:
      LogLine(engine,
              engine.Text(Msg::ThumbnailNoFolder) + std::string(output_path));
      return true;
    case CopiesFolderCheck::kNotOurs:
      return ReportOutputFailure(engine, folder->path,
                                 engine.Text(Msg::CopiesFolderNotOurs), 0);
    case CopiesFolderCheck::kLinkToNowhere:
      return ReportOutputFailure(
          engine, folder->path, engine.Text(Msg::CopiesFolderLinkToNowhere), 0);
    case CopiesFolderCheck::kFailed:
      return ReportOutputFailure(
          engine, folder->path, platform.DescribeError(error_code), error_code);
  }
  CopyFailure failure;
  if (MakeImageCopies(engine, engine.makeImageCodec, *folder, &failure,
                      in_use)) {
    return true;
  }
  return ReportOutputFailure(engine, failure.path,
                             platform.DescribeError(failure.errorCode),
                             failure.errorCode);
}

}  // namespace

std::string WindowsVersionName(Platform& platform) {
  uint32_t major = 0;
  uint32_t minor = 0;
  if (!platform.OsVersion(&major, &minor)) return "unknown";
  if (major >= 11) return "win11";
  if (major == 10) return "win10";
  // The minor number decides here: 6.1 gives "win7", 6.3 gives "win8.1" and 6.0 "unknown".
  if (major == 6) {
    switch (minor) {
      case 3:
        return "win8.1";
      case 2:
        return "win8";
      case 1:
        return "win7";
      default:
        return "unknown";
    }
  }
  if (major == 5) return "winxp";
  return "unknown";
}

int RunEngine(EngineState& engine, const LibraryBlocks& blocks) {
  if (int code = InitEngine(engine, blocks); code != kExitSuccess) {
    return code;
  }
  EngineOptions& o = engine.options;
  if (o.showHelp) {
    PrintHelp(engine);
    return kExitSuccess;
  }
  if (o.showVersion) {
    PrintVersion(engine);
    return kExitSuccess;
  }
  if (!o.quiet) PrintBanner(engine);
  PrintSettings(engine);

  FolderListing source_listing;
  if (!SourceDirExists(engine, o.sourceDir, &source_listing)) {
    LogLine(engine, engine.Text(Msg::ErrorPathNotFound) + o.sourceDir);
    return kExitPathError;
  }
  LogLine(engine, engine.Text(Msg::Init));
  LogLine(engine, engine.Text(Msg::ScanStart));
  ParseExtensionList(engine, o.extensionList);
  engine.images.clear();
  WatchOutput(engine, o.outputPath);
  // A second run lists its folder of copies while the scan walks the tree.
  CopiesFolder copies_folder;
  const bool copies_opened =
      o.thumbnails &&
      OpenExistingCopiesFolder(*engine.platform, o.outputPath, &copies_folder);
  ScanImages(engine, "", &source_listing);
  DropOwnCopies(engine, o.outputPath);
  LogLine(engine, engine.Text(Msg::ScanComplete) +
                      std::to_string(engine.images.size()));
  if (engine.images.empty()) {
    LogLine(engine, engine.Text(Msg::ErrorNoImages));
    return kExitPathError;
  }
  LogLine(engine, engine.Text(Msg::ExtensionStats) +
                      ExtensionStatistics(engine, engine.images));
  if (!o.thumbnails) {
    if (const size_t unshowable = CountUnshowable(engine.images)) {
      LogLine(engine,
              engine.Text(Msg::UnshowableFiles) + std::to_string(unshowable));
    }
  }
  // The page never takes the place of a picture it shows.
  const bool output_is_an_image =
      OutputIsAnImage(engine, o.outputPath, engine.images);
  CopyNameSet copies_named;
  if (o.thumbnails && !output_is_an_image &&
      !MakeCopies(engine, o.outputPath, &copies_folder, copies_opened,
                  &copies_named)) {
    LogLine(engine, engine.Text(Msg::ErrorFileCreateFail));
    return kExitOutputError;
  }
  LogLine(engine, engine.Text(Msg::GenStart));
  int error_code = 0;
  const auto write_page = [&] {
    return output_is_an_image
               ? ReportOutputFailure(engine, o.outputPath,
                                     engine.Text(Msg::ReasonPageIsAnImage), 0)
               : WriteGalleryPage(PageInputOf(engine), o.outputPath,
                                  engine.images, &error_code) ||
                     ReportOutputFailure(
                         engine, o.outputPath,
                         engine.platform->DescribeError(error_code),
                         error_code);
  };
  bool written = false;
  if (engine.copies.empty()) {
    written = write_page();
  } else {
    // The page goes into place and the copies it no longer names go in
    // one turn of the folder's lock, so another run on the folder never
    // sees a page in place that names a copy it may remove.
    std::string failed_path;
    int folder_error = 0;
    if (!PlacePageAndCopies(*engine.platform, copies_folder, copies_named,
                            write_page, &written, &failed_path,
                            &folder_error)) {
      ReportOutputFailure(engine, failed_path,
                          engine.platform->DescribeError(folder_error),
                          folder_error);
    }
  }
  if (!written) {
    LogLine(engine, engine.Text(Msg::ErrorFileCreateFail));
    return kExitOutputError;
  }
  LogLine(engine, engine.Text(Msg::GenSuccess) + o.outputPath);
  return kExitSuccess;
}
