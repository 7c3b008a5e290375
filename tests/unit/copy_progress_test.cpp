#include "engine/thumbnails/copy_progress.h"

#include <gtest/gtest.h>

#include "tests/unit/engine_fixture.h"

TEST(ShowCopyProgress, RewritesOneLineOnATerminalAndWritesLinesOtherwise) {
  struct Case {
    bool terminal;
    const char* language;
    const char* console;
  } cases[] = {
      {true, "en",
       "[2024-05-01 14:03:09] Thumbnails: 0/40"
       "\r[2024-05-01 14:03:09] Thumbnails: 40/40\n"},
      {true, "ko",
       "[2024-05-01 14:03:09] 썸네일: 0/40"
       "\r[2024-05-01 14:03:09] 썸네일: 40/40\n"},
      // Redirected (a log, the front end's pipe): whole lines, and none in
      // between that comes sooner than a few seconds after the last.
      {false, "en",
       "[2024-05-01 14:03:09] Thumbnails: 0/40\n"
       "[2024-05-01 14:03:09] Thumbnails: 40/40\n"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.platform.terminal = c.terminal;
    LoadCatalogue(&f.engine.catalogue, c.language, CatalogueReload::kAlways);
    CopyProgress progress;
    ShowCopyProgress(f.engine, &progress, 0, 40, false);
    ShowCopyProgress(f.engine, &progress, 7, 40, false);  // too soon
    ShowCopyProgress(f.engine, &progress, 40, 40, true);
    EXPECT_EQ(f.platform.console, c.console) << c.terminal << c.language;
  }
}
