// What the play modes and the scene's managers read of their surroundings, installed once at
// start-up (tests install their own): the engine (scaled clock, frame count, resources), the
// wall clock with its monotonic reading, the room service, the configuration tables' key, the
// user data folder, the game's data folder and the settings store.
#pragma once
#include <filesystem>
#include <optional>

#include "config/TEA.h"
#include "platform/core/Clock.h"
#include "platform/room/RoomService.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Settings.h"

struct QelVornHost {
    plat::Engine* m_Engine = nullptr;                  // none: the current engine
    const plat::WallClock* m_WallClock = nullptr;      // none: the process clock (plat::Clock)
    plat::RoomService* m_RoomService = nullptr;  // none: never in a room
    std::optional<TableKey> m_TableKey;                // the key of the enciphered table files
    std::filesystem::path m_UserDataFolder;            // empty: the platform's folder for "qel"
    std::filesystem::path m_DataFolder;                // the game's data folder; empty: none
    plat::SettingsStore* m_Settings = nullptr;         // none: kept in memory only

    plat::Engine* Engine() const { return m_Engine != nullptr ? m_Engine : plat::Engine::Current(); }
    const plat::WallClock& WallClock() const { return m_WallClock != nullptr ? *m_WallClock : plat::Clock(); }
    // The installed store, or a process-wide one in memory (a warning says so once).
    plat::SettingsStore& Settings() const;
};
