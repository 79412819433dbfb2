// The game data as engine resources: the packed configuration tables under their table names
// ("tUnit", ...), the state-step scripts under the configuration assets ("Config/<name>"), the
// bundle table as the text "bundle", and the tables' key read from the data folder's key file.
// Registered once at start-up.
#pragma once
#include <filesystem>
#include <string>

#include "config/TEA.h"
#include "platform/assets/Resources.h"

// Where the step scripts (the resources of the "Config" bundle) live in the resource registry.
std::string QelConfigAssetPath(const std::string& fileName);

// Registers <dataDir>/tables/* as text assets named after each file, <dataDir>/steps/<name>.txt
// as "Config/<name>", <dataDir>/bundle.json as "bundle", <dataDir>/nicknames/nicknames.txt (when
// there) as "Nicknames/nicknames", and reads <dataDir>/table.key into key.
// False with the reason in error when a folder, the bundle table or the key is missing or
// unreadable.
bool QelRegisterGameDataAssets(plat::Resources& resources, const std::filesystem::path& dataDir, TableKey& key,
                               std::string& error);
