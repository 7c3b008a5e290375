// The engine's entry point: build the run's state, run it, exit with its code.
#include "engine/core/engine_state.h"
#include "engine/run/run.h"

int main(int argc, char** argv) {
  std::unique_ptr<Platform> platform = CreateSystemPlatform(argc, argv);
  EngineState engine;
  engine.platform = platform.get();
  engine.makeImageCodec = CreateSystemImageCodec;
  engine.makeVideoCodec = CreateSystemVideoCodec;
  int code = RunEngine(engine, BuiltInLibraryBlocks());
  platform->ConsoleFlush();
  return code;
}
