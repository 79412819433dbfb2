// The data set's stand-ins in an engine of their own.
#include "tools/qeltables/StandInNames.h"

#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/standin/StandIns.h"
#include "tools/qeltables/DataSetCheck.h"

namespace qeltables {

namespace {

// The table again as the tab-separated text the stand-ins read (the generator writes no escapes).
std::string SourceText(const DataSetTable& table) {
    std::string text;
    auto line = [&text](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) text += (c > 0 ? "\t" : "") + cells[c];
        text += "\n";
    };
    line(table.m_Header);
    for (const auto& row : table.m_Rows) line(row);
    return text;
}

}  // namespace

struct StandInNames::World {
    plat::Engine m_Engine;
    plat::Resources m_Resources{m_Engine};
};

StandInNames::StandInNames(const DataSet& data, const std::map<std::string, std::string>& scripts)
    : m_World(std::make_unique<World>()) {
    plat::StandIns standIns(m_World->m_Resources);
    auto source = [&data](const char* name) {
        const auto it = data.m_Tables.find(name);
        return it != data.m_Tables.end() ? SourceText(it->second) : std::string();
    };
    standIns.ReadUnitTable(source("tUnit"));
    standIns.ReadSkillTable(source("tSkill"));
    const std::pair<const char*, plat::ModelKind> models[] = {
        {"tModelUnit", plat::ModelKind::Unit},     {"tModelHero", plat::ModelKind::Hero},
        {"tModelTower", plat::ModelKind::Building}, {"tModelAmmo", plat::ModelKind::Ammo},
        {"tModelSkill", plat::ModelKind::Skill}};
    for (const auto& [name, kind] : models) standIns.AddModelTable(source(name), kind);
    for (const auto& [name, text] : scripts) standIns.ReadStepScript(text);
    standIns.AddFixedNames();
}

StandInNames::~StandInNames() = default;

bool StandInNames::Contains(std::string_view path) const { return m_World->m_Resources.Contains(path); }

}  // namespace qeltables
