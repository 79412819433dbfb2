// The match verbs of qelsim: a headless match with bots and scripted inputs, its rollback
// sync test, and the re-run of a replay text against its recorded hashes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QelInput;

#include "tools/qelsim/QelSimArgs.h"

extern const char* const kRunHelp;

// qelsim run ...: 0 the match ended normally, 1 a tick threw or a check failed, 2 bad arguments.
int QelSimRun(const std::vector<std::string>& args);
// qelsim replay FILE: 0 the recorded hashes are reproduced, 1 they are not, 2 bad arguments.
int QelSimReplay(const std::vector<std::string>& args);

// Builds a record from "TYPE FIELD=VALUE ..." as the encode verb does; null with the reason.
std::unique_ptr<QelInput> QelSimBuildInput(const std::vector<std::string>& args, std::string& error);
