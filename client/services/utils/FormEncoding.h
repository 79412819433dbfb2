// The form encoding of web posts (application/x-www-form-urlencoded): letters, digits and
// "-._~" stay, a blank becomes "+", every other byte "%XX".
#pragma once
#include <string>
#include <string_view>

std::string FormEncode(std::string_view value);
