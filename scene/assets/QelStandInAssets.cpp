// Stand-in assets from the configuration tables and the step scripts.
#include "scene/assets/QelStandInAssets.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "config/ConfigLibInterface.h"
#include "platform/core/FileRead.h"
#include "platform/standin/StandIns.h"
#include "scene/bridge/QelVornLibInterface.h"

namespace {

// Registers placeholder models, effects and sounds for the names that the game's tables and step
// scripts use. The entry point gives the configuration library its table reader and key, then a
// single pass walks the unit rows, the five model tables, the skill rows, the scripts and last the
// fixed names. Everything goes into one registrar built over the caller's resources. A failure
// ends the pass at that point with a reason in the error string, and exceptions from the library
// are turned into the same kind of result.
constexpr std::size_t kMaxStepScriptBytes = 1024 * 1024;
constexpr int kModelLevels = 11;
constexpr int kMaxVariants = 8;

// Every distinct model name a key of the table can answer (each level, each "#" variant).
std::vector<std::string> ModelNames(const TableModelData& table, const std::string& key) {
    std::vector<std::string> names;
    for (int level = 1; level <= kModelLevels; ++level) {
        // The clamp asks for variant 0 even when the table reports no variants, and stops at
        // eight: a count of 0 gives one lookup, a count of 12 gives eight.
        const int variants = std::clamp(table.GetMolelNum(key, level), 1, kMaxVariants);
        for (int v = 0; v < variants; ++v) {
            std::string name = table.GetModelName(key, level, v);
            // Levels may share a model, so a name already found is dropped. The linear search
            // keeps the order of first appearance.
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        }
    }
    return names;
}

void AddModelTable(plat::StandIns& standIns, const TableModelData& table, plat::ModelKind kind) {
    for (const std::string& key : table.GetItemList()) {
        for (const std::string& name : ModelNames(table, key)) {
            plat::UnitLook look;
            const std::size_t star = name.rfind("_s");
            // The star is the single character after the last "_s": a name ending in "_s2" gets 2
            // and one ending in "_s7" is held to 3. The size check keeps the index inside the name
            // when "_s" ends it, and the look then keeps its default star.
            if (star != std::string::npos && star + 2 < name.size()) look.m_Star = std::clamp(name[star + 2] - '0', 1, 3);
            standIns.AddModel(kind, name, look);
        }
    }
}

bool RegisterStandIns(plat::Resources& resources, const std::filesystem::path& dataDir, std::string& error) {
    plat::StandIns standIns(resources);
    ConfigLibInterface& config = ConfigLibInterface::Instance();

    // Unit models first, with the looks of their rows; then their impact effects and sounds.
    const TableUnit& units = config.GetTableUnit();
    const TableModelData& unitModels = config.GetTableModelUnitData();
    for (int id : units.GetUnitIdList()) {
        for (const TableUnit::TableUnitData* data : units.GetUnitData(id)) {
            const TableUnit::TableUnitStruct& row = data->Ref();
            plat::UnitLook look;
            look.m_Height = row.m_Height;
            look.m_UnitType = static_cast<int>(row.m_UnitType);
            look.m_Quality = row.m_Quality;
            // The row's level doubles as the star here, held to 1..3, so a level 5 row looks like
            // three stars.
            look.m_Star = std::clamp<int>(row.m_Level, 1, 3);
            std::vector<int> synergies;
            for (eUnitSpec spec : row.UnitSpec()) synergies.push_back(static_cast<int>(spec));
            plat::SetSynergies(look, synergies);
            const int variants = std::clamp(unitModels.GetMolelNum(row.m_Card, std::max<int>(row.m_Level, 1)), 1, kMaxVariants);
            for (int v = 0; v < variants; ++v) {
                const std::string name = unitModels.GetModelName(row.m_Card, row.m_Level, v);
                if (!name.empty()) standIns.AddModel(plat::ModelKind::Unit, name, look);
            }
            if (!row.m_BulletCollideFx.empty()) standIns.AddEffect(row.m_BulletCollideFx);
            if (!row.m_SpawnSfx.empty()) standIns.AddSound(plat::StandInPrefix::kUnitSound + row.m_SpawnSfx);
        }
    }
    // The unit table is walked again by key, because the rows above ask only for their own level
    // while this pass covers all eleven.
    AddModelTable(standIns, unitModels, plat::ModelKind::Unit);
    AddModelTable(standIns, config.GetTableModelHeroData(), plat::ModelKind::Hero);
    AddModelTable(standIns, config.GetTableModelTowerData(), plat::ModelKind::Building);
    AddModelTable(standIns, config.GetTableModelAmmoData(), plat::ModelKind::Ammo);
    AddModelTable(standIns, config.GetTableModelSkillData(), plat::ModelKind::Skill);

    for (const auto& [id, levels] : config.GetSkillIds()) {
        for (const auto& [level, data] : levels) {
            if (!data) continue;
            const TableSkillStruct& row = data->Ref();
            if (!row.EffectPrefab.empty()) standIns.AddEffect(row.EffectPrefab);
            if (!row.SfxFile.empty()) standIns.AddSound(plat::StandInPrefix::kUnitSound + row.SfxFile);
        }
    }

    std::error_code ec;
    std::vector<std::filesystem::path> scripts;
    // With the error code passed in, a missing folder gives an empty loop and is reported after
    // it. A failure while advancing throws instead, and the entry point's catch handles that.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir / "steps", ec)) {
        if (entry.path().extension() == ".txt") scripts.push_back(entry.path());
    }
    if (ec) {
        error = "cannot list the step scripts in " + (dataDir / "steps").string() + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified, so sorting makes the scripts register in the same order on
    // every run.
    std::sort(scripts.begin(), scripts.end());
    for (const std::filesystem::path& file : scripts) {
        std::string text;
        // The first script that fails to read ends the registration, so later scripts and the
        // fixed names are not added.
        if (const plat::FileReadResult read = plat::ReadWholeFile(file, kMaxStepScriptBytes, text); !read) {
            error = read.m_Message;
            return false;
        }
        standIns.ReadStepScript(text);
    }
    standIns.AddFixedNames();
    return true;
}

}  // namespace

bool QelRegisterStandInAssets(plat::Resources& resources, const std::filesystem::path& dataDir, std::string& error) {
    error.clear();
    // The configuration library reads the tables through the bridge, as a play mode has it do.
    const QelVornHost& host = QelVornLibInterface::Instance().Host();
    // Hook and key must be in place before the first table is asked for below. Without a host key
    // the library's current key is left alone.
    ConfigLibInterface::Instance().SetBytesHandler(&QelVornLibInterface::ReadTableBytes);
    if (host.m_TableKey) ConfigLibInterface::Instance().SetTableKey(*host.m_TableKey);
    try {
        return RegisterStandIns(resources, dataDir, error);
    } catch (const std::exception& e) {
        // A table that cannot be loaded.
        error = e.what();
        return false;
    }
}
