// A front end wired to an in-memory Windows machine: the program lives in
// C:\Tools beside the engine, the photos in C:\Photos, no settings file yet.
#pragma once

#include <string>

#include "frontend/core/front_end.h"
#include "frontend/core/front_end_state.h"
#include "frontend/core/main_window.h"
#include "tests/unit/fake_platform.h"
#include "tests/unit/fake_process_runner.h"
#include "tests/unit/fake_window_system.h"

struct FrontEndFixture {
  FakePlatform platform;
  FakeWindowSystem window;
  FakeProcessRunner runner;
  FrontEndState state;

  static constexpr char kSettings[] = "C:\\Tools\\vistrane-gui.ini";
  static constexpr char kEngine[] = "C:\\Tools\\vistrane.exe";
  static constexpr char kPage[] = "C:\\Photos\\index.html";

  FrontEndFixture() {
    platform.separator = '\\';
    platform.program_path = "C:\\Tools\\vistrane-gui.exe";
    platform.working_folder = "C:\\Work";
    platform.AddFolder("C:\\Tools", {});
    platform.AddFolder("C:\\Photos", {});
    platform.files[kEngine] = "MZ";
    state.platform = &platform;
    state.window = &window;
    state.runner = &runner;
    state.SettingsPath = kSettings;
    state.EnginePath = kEngine;
  }

  // The window as the user first sees it, from whatever settings file the
  // test has put in place.
  void Build() { BuildMainWindow(state); }

  // Built, then pointed at C:\Photos.
  void BuildForPhotos() {
    Build();
    SetSourceDirectory(state, "C:\\Photos");
  }

  std::string Text(Control control) { return window.GetText(control); }
  void Type(Control field, const std::string& text) {
    window.SetText(field, text);
  }
};
