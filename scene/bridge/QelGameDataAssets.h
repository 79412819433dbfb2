// The game data as engine resources: the packed configuration tables under their table names
// ("tUnit", ...), the state-step scripts under the configuration assets ("Config/<name>"), and the
// tables' key read from the data folder's key file. Registered once at start-up.
#pragma once
#include <filesystem>
#include <string>

#include "config/TEA.h"
#include "platform/assets/Resources.h"

// Where the step scripts (the "Config" assets) and level files (the "Level" assets) live in the
// resource registry.
std::string QelConfigAssetPath(const std::string& fileName);
std::string QelLevelAssetPath(const std::string& fileName);

// Registers <dataDir>/tables/* as text assets named after each file, <dataDir>/steps/<name>.txt
// as "Config/<name>", and reads <dataDir>/table.key into key. False with the reason in error
// when a folder or the key is missing or unreadable.
bool QelRegisterGameDataAssets(plat::Resources& resources, const std::filesystem::path& dataDir, TableKey& key,
                               std::string& error);
