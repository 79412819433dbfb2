// The data set's stand-ins in an engine of their own.
#include "tools/qeltables/StandInNames.h"

#include <algorithm>
#include <initializer_list>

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

std::string Source(const DataSet& data, const char* name) {
    const auto it = data.m_Tables.find(name);
    return it != data.m_Tables.end() ? SourceText(it->second) : std::string();
}

// The columns the stand-ins read of a table, in every row (all columns when none are named).
std::string Columns(const DataSet& data, const char* name, std::initializer_list<std::string_view> columns) {
    const auto it = data.m_Tables.find(name);
    if (it == data.m_Tables.end()) return "-";
    if (columns.size() == 0) return SourceText(it->second);
    const DataSetTable& t = it->second;
    std::string text;
    for (std::string_view column : columns) {
        const auto at = std::find(t.m_Header.begin(), t.m_Header.end(), column);
        text += std::string(column) + ":";
        if (at == t.m_Header.end()) continue;
        const auto c = static_cast<std::size_t>(at - t.m_Header.begin());
        for (const auto& row : t.m_Rows) text += (c < row.size() ? row[c] : std::string()) + "\t";
        text += "\n";
    }
    return text;
}

// Everything the stand-ins are made from: the unit rows' looks, effects and sounds, the skill
// rows' effects and sounds, the model tables, and of the scripts the sounds they play (every "sfx"
// text value, found as the stand-ins find them).
std::string Sources(const DataSet& data, const std::map<std::string, std::string>& scripts) {
    std::string all = Columns(data, "tUnit", {"Card", "Level", "UnitType", "Quality", "Height", "BulletCollideFx", "SpawnSfx"});
    all += Columns(data, "tSkill", {"EffectPrefab", "SpawnSfx"});
    for (const char* name : {"tModelUnit", "tModelHero", "tModelTower", "tModelAmmo", "tModelSkill"}) {
        all += std::string(name) + "\n" + Columns(data, name, {}) + "\x1e";
    }
    static constexpr std::string_view kSound = "sfx:4:";
    for (const auto& [name, text] : scripts) {
        for (std::size_t at = text.find(kSound); at != std::string::npos; at = text.find(kSound, at)) {
            at += kSound.size();
            const std::size_t end = text.find_first_of(",;|", at);
            all += text.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
        }
    }
    return all;
}

}  // namespace

struct StandInNames::World {
    plat::Engine m_Engine;
    plat::Resources m_Resources{m_Engine};
};

StandInNames::StandInNames() : m_World(std::make_unique<World>()) {
    plat::StandIns fixed(m_World->m_Resources);
    fixed.AddFixedNames();
}

StandInNames::~StandInNames() = default;

const StandInNames& StandInNames::For(const DataSet& data, const std::map<std::string, std::string>& scripts) {
    static StandInNames names;
    std::string sources = Sources(data, scripts);
    if (sources != names.m_Sources) {
        names.Register(data, scripts);
        names.m_Sources = std::move(sources);
    }
    return names;
}

void StandInNames::Register(const DataSet& data, const std::map<std::string, std::string>& scripts) {
    for (const std::string& path : m_DataPaths) m_World->m_Resources.Remove(path);
    // The data's names first, as the scene reads them; names the fixed set has already stay its.
    plat::StandIns standIns(m_World->m_Resources);
    standIns.ReadUnitTable(Source(data, "tUnit"));
    standIns.ReadSkillTable(Source(data, "tSkill"));
    const std::pair<const char*, plat::ModelKind> models[] = {
        {"tModelUnit", plat::ModelKind::Unit},      {"tModelHero", plat::ModelKind::Hero},
        {"tModelTower", plat::ModelKind::Building}, {"tModelAmmo", plat::ModelKind::Ammo},
        {"tModelSkill", plat::ModelKind::Skill}};
    for (const auto& [name, kind] : models) standIns.AddModelTable(Source(data, name), kind);
    for (const auto& [name, text] : scripts) standIns.ReadStepScript(text);
    m_DataPaths = standIns.Paths();
}

bool StandInNames::Contains(std::string_view path) const { return m_World->m_Resources.Contains(path); }

}  // namespace qeltables
