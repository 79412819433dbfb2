// The facing of a model or widget as object templates tag it.
#pragma once
#include <cstdint>

enum class eQelDirectionType : int32_t { None = 0, Front = 1, Back = 2, Side = 3, Count = 4 };
