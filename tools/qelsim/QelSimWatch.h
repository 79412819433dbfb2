// The watch verb of qelsim: a bot match shown through the scene layer in a window or offscreen.
#pragma once
#include <string>
#include <vector>

extern const char* const kWatchHelp;

// qelsim watch ...: 0 the match ended, 1 it did not or the pictures failed, 2 bad arguments.
int QelSimWatch(const std::vector<std::string>& args);
