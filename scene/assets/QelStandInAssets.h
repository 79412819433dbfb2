// The scene's stand-in assets for the game data: models for every name of the model tables (unit
// models with the looks of their unit rows), the unit rows' impact effects and deploy sounds, the
// skill rows' effects and sounds, the sounds the step scripts play and the client's fixed names.
// Names nobody lists stay missing.
#pragma once
#include <filesystem>
#include <string>

#include "platform/assets/Resources.h"

// Reads the tables through the configuration library with the bridge's table hook and the host's
// key (install the host first), and the step scripts from <dataDir>/steps. False with the reason when a table cannot be loaded or
// a script cannot be read (what was registered before stays).
bool QelRegisterStandInAssets(plat::Resources& resources, const std::filesystem::path& dataDir, std::string& error);
