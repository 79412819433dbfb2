// What the play modes read of their surroundings, installed once at start-up (tests install
// their own): the engine (scaled clock, frame count, resources), the wall clock with its
// monotonic reading, the room service, the configuration tables' key and the user data folder.
#pragma once
#include <filesystem>
#include <optional>

#include "config/TEA.h"
#include "platform/core/Clock.h"
#include "platform/room/RoomService.h"
#include "platform/scene/Engine.h"

struct QelVornHost {
    plat::Engine* m_Engine = nullptr;                  // none: the current engine
    const plat::WallClock* m_WallClock = nullptr;      // none: the process clock (plat::Clock)
    const plat::RoomService* m_RoomService = nullptr;  // none: never in a room
    std::optional<TableKey> m_TableKey;                // the key of the enciphered table files
    std::filesystem::path m_UserDataFolder;            // empty: the platform's folder for "qel"

    plat::Engine* Engine() const { return m_Engine != nullptr ? m_Engine : plat::Engine::Current(); }
    const plat::WallClock& WallClock() const { return m_WallClock != nullptr ? *m_WallClock : plat::Clock(); }
};
