// What the match tools share on their command lines: exit statuses, the bad-argument error, number
// arguments and the quoting of outside text in messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The exit statuses of the tools' verbs.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadArguments = 2;

// A bad command line: the verbs exit with status 2 and the text.
struct QelSimBadArgs {
    std::string m_What;
};
// The whole text as a number in min..max; otherwise throws QelSimBadArgs naming `what`.
int64_t QelSimNumber(const std::string& text, const std::string& what, int64_t min, int64_t max);

// Outside text as messages quote it: in double quotes, cut after 40 characters ("..."), control
// characters shown as '?'.
std::string QelSimShown(std::string_view text);
