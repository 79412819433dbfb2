// Smoothing of the positions and rotations the agents apply: the simulation moves brains in steps
// of 0.05 s, the screen shows every engine frame, so a new value is blended with the last three
// raw values given before it, the newest weighing most.
#pragma once
#include <deque>

#include "platform/core/Math.h"

class PositionBlendInfo {
public:
    // The smoothed position (weights 1 / .5 .5 / .4 .4 .2 / .35 .35 .2 .1, the given position
    // first, then the recorded ones newest first); the raw position is recorded.
    plat::Vec3 BlendTransformPosition(plat::Vec3 pos);
    // Forgets the history: the next position comes back unchanged.
    void Clear() { m_PositionBlendList.clear(); }
    const std::deque<plat::Vec3>& History() const { return m_PositionBlendList; }

    static constexpr std::size_t kHistory = 3;

private:
    std::deque<plat::Vec3> m_PositionBlendList;  // oldest first
};

// The normalised linear interpolation of two rotations along the shorter arc (t clamped to 0..1).
plat::Quat QelNormalizedLerp(plat::Quat a, plat::Quat b, float t);

// The rotation form of the blend over a history of at most three raw rotations (oldest first):
// none: q; one: lerp(q, h0, .5); two: lerp(q, lerp(h0, h1, .6), .6); three:
// lerp(q, lerp(h2, lerp(h0, h1, .6), .6), .6). The raw q is recorded.
plat::Quat QelBlendRotation(std::deque<plat::Quat>& history, plat::Quat q);
