// Position and rotation blending over the last three raw values.
#include "scene/agents/PositionBlendInfo.h"

#include <algorithm>
#include <cmath>

plat::Vec3 PositionBlendInfo::BlendTransformPosition(plat::Vec3 pos) {
    const std::deque<plat::Vec3>& h = m_PositionBlendList;
    // Written as pos plus weighted differences (the weights sum to 1), so a position that does
    // not move comes back exactly.
    plat::Vec3 result = pos;
    switch (h.size()) {
        case 0: break;
        case 1: result = pos + (h[0] - pos) * 0.5f; break;
        case 2: result = pos + (h[1] - pos) * 0.4f + (h[0] - pos) * 0.2f; break;
        default: result = pos + (h[2] - pos) * 0.35f + (h[1] - pos) * 0.2f + (h[0] - pos) * 0.1f; break;
    }
    m_PositionBlendList.push_back(pos);
    while (m_PositionBlendList.size() > kHistory) m_PositionBlendList.pop_front();
    return result;
}

plat::Quat QelNormalizedLerp(plat::Quat a, plat::Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // q and -q are the same rotation: go the shorter way.
    if (plat::Quat::Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    const plat::Quat mixed{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                           a.w + (b.w - a.w) * t};
    const float length = std::sqrt(plat::Quat::Dot(mixed, mixed));
    if (!(length > 1e-6f)) return a;
    return {mixed.x / length, mixed.y / length, mixed.z / length, mixed.w / length};
}

plat::Quat QelBlendRotation(std::deque<plat::Quat>& history, plat::Quat q) {
    const std::deque<plat::Quat>& h = history;
    plat::Quat result = q;
    switch (h.size()) {
        case 0: break;
        case 1: result = QelNormalizedLerp(q, h[0], 0.5f); break;
        case 2: result = QelNormalizedLerp(q, QelNormalizedLerp(h[0], h[1], 0.6f), 0.6f); break;
        default: {
            const plat::Quat m = QelNormalizedLerp(h[2], QelNormalizedLerp(h[0], h[1], 0.6f), 0.6f);
            result = QelNormalizedLerp(q, m, 0.6f);
            break;
        }
    }
    history.push_back(q);
    while (history.size() > PositionBlendInfo::kHistory) history.pop_front();
    return result;
}
