// The duration text.
#include "scene/bridge/QelUtility.h"

namespace QelUtility {

std::string GetTimeStr(int seconds) {
    std::string text;
    if (seconds >= 60) {
        if (seconds >= 86400) text += std::to_string(seconds / 86400) + "d ";
        // Each remainder strips the larger units: 90061 gives 1d, then 3661 / 3600 = 1h, 61 / 60 =
        // 1m and 1s.
        if (seconds >= 3600) text += std::to_string(seconds % 86400 / 3600) + "h ";
        text += std::to_string(seconds % 3600 / 60) + "m ";
    }
    return text + std::to_string(seconds % 60) + "s";
}

}  // namespace QelUtility
