// The names the scene's stand-in assets answer for a data set: models of every model table entry,
// the effects and sounds the unit and skill tables name, the sounds the step scripts play and the
// client's fixed names, registered as the scene registers them.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qeltables {

struct DataSet;

class StandInNames {
public:
    // Registers the stand-ins of the data set (tables by their sources, scripts by their texts).
    StandInNames(const DataSet& data, const std::map<std::string, std::string>& scripts);
    ~StandInNames();
    StandInNames(const StandInNames&) = delete;
    StandInNames& operator=(const StandInNames&) = delete;

    // Whether a stand-in answers the resource path ("Models/Unit/<name>", "Sounds/SFX/Unit/<name>",
    // an effect's name).
    bool Contains(std::string_view path) const;

private:
    struct World;
    std::unique_ptr<World> m_World;
};

}  // namespace qeltables
