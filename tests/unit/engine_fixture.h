// An engine state wired to an in-memory machine, English catalogue loaded.
#pragma once

#include <string>
#include <vector>

#include "engine/core/catalogue.h"
#include "engine/core/engine_state.h"
#include "engine/core/options.h"
#include "tests/unit/fake_platform.h"

struct EngineFixture {
  FakePlatform platform;
  EngineState engine;

  EngineFixture() {
    engine.platform = &platform;
    ApplyDefaultOptions(engine);
    LoadCatalogue(&engine.catalogue, "en", CatalogueReload::kAlways);
  }

  // The console split into lines with the "[date time] " stamp masked.
  std::vector<std::string> ConsoleLines() const {
    std::vector<std::string> lines;
    std::string rest = platform.console;
    std::string end(platform.LineEnd());
    size_t pos;
    while ((pos = rest.find(end)) != std::string::npos) {
      std::string line = rest.substr(0, pos);
      if (line.size() >= 22 && line[0] == '[' && line[20] == ']') {
        line = "[T] " + line.substr(22);
      }
      lines.push_back(line);
      rest = rest.substr(pos + end.size());
    }
    if (!rest.empty()) lines.push_back(rest);
    return lines;
  }
};
