// The names the scene's stand-in assets answer for a data set: models of every model table entry,
// the effects and sounds the unit and skill tables name, the sounds the step scripts play and the
// client's fixed names, registered as the scene registers them.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qeltables {

struct DataSet;

class StandInNames {
public:
    // The stand-ins of the data set (tables by their sources, scripts by their texts). One set is
    // kept for the process: the fixed names are made once (their sounds take a while to
    // synthesise), the names of the data are made again whenever the data differ from the last.
    static const StandInNames& For(const DataSet& data, const std::map<std::string, std::string>& scripts);

    ~StandInNames();
    StandInNames(const StandInNames&) = delete;
    StandInNames& operator=(const StandInNames&) = delete;

    // Whether a stand-in answers the resource path ("Models/Unit/<name>", "Sounds/SFX/Unit/<name>",
    // an effect's name).
    bool Contains(std::string_view path) const;

private:
    StandInNames();
    void Register(const DataSet& data, const std::map<std::string, std::string>& scripts);

    struct World;
    std::unique_ptr<World> m_World;
    std::vector<std::string> m_DataPaths;  // registered for the current data
    std::string m_Sources;                 // what the current data's names were made from
};

}  // namespace qeltables
