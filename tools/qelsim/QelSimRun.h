// The match verbs of qelsim: a headless match with bots and scripted inputs, its rollback
// sync test, and the re-run of a replay text against its recorded hashes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QelInput;

extern const char* const kRunHelp;

// The exit statuses of the match verbs.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadArguments = 2;

// qelsim run ...: 0 the match ended normally, 1 a tick threw or a check failed, 2 bad arguments.
int QelSimRun(const std::vector<std::string>& args);
// qelsim replay FILE: 0 the recorded hashes are reproduced, 1 they are not, 2 bad arguments.
int QelSimReplay(const std::vector<std::string>& args);

// A bad command line: the verbs exit with status 2 and the text.
struct QelSimBadArgs {
    std::string m_What;
};
// The whole text as a number in min..max; otherwise throws QelSimBadArgs naming `what`.
int64_t QelSimNumber(const std::string& text, const std::string& what, int64_t min, int64_t max);

// Outside text as messages quote it: in double quotes, cut after 40 characters ("..."), control
// characters shown as '?'.
std::string QelSimShown(std::string_view text);

// Builds a record from "TYPE FIELD=VALUE ..." as the encode verb does; null with the reason.
std::unique_ptr<QelInput> QelSimBuildInput(const std::vector<std::string>& args, std::string& error);
