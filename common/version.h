// The one version text: the engine's banner and version output, the
// catalogue's "{version}" placeholder, the page footer and the front end's
// help all show it.
#pragma once

inline constexpr char kVersionText[] = "0.145";
