// The sprite health bar.
#include "scene/bridge/QelHealthBar.h"

#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"

// The width and the root's placement are read once, as the baseline for all later changes. Without
// a sprite the width stays 0 and ShowHp scales without shifting; without a parent, placing and
// hiding do nothing.
void QelHealthBar::OnCreate() {
    if (const auto* sprite = GetGameObject().GetComponent<plat::SpriteRenderer>()) m_SpriteWidth = sprite->Size().x;
    m_CachedRootTransform = GetTransform().Parent();
    if (const plat::Transform* root = m_CachedRootTransform.Get()) {
        m_InitialRootPos = root->LocalPosition();
        m_InitialRootScale = root->LocalScale();
    }
}

void QelHealthBar::ShowHp(float scale) {
    plat::Transform& bar = GetTransform();
    const plat::Vec3 s = bar.LocalScale();
    bar.SetLocalScale({scale, s.y, s.z});
    const plat::Vec3 p = bar.LocalPosition();
    // With width 2 and scale 0.25 the centre moves to -0.75 and the half width is 0.25, so the
    // left edge stays at -1.
    bar.SetLocalPosition({(scale - 1) * m_SpriteWidth * 0.5f, p.y, p.z});
}

void QelHealthBar::OnChangeDir(eQelDirectionType dir) {
    if (dir == m_DirType) return;
    m_DirType = dir;
    UpdateRootTransform();
}

void QelHealthBar::OnChangeFlipX(bool flip) {
    const int f = flip ? 1 : -1;
    // m_FlipX starts at 0, which matches neither value, so the first call gets through whatever
    // the flip.
    if (f == m_FlipX) return;
    m_FlipX = f;
    UpdateRootTransform();
}

void QelHealthBar::UpdateRootTransform() {
    plat::Transform* root = m_CachedRootTransform.Get();
    if (root == nullptr) return;
    // From a created x of 0.5, Side gives -0.5 when flipped and 0.5 when not.
    const float x = m_DirType == eQelDirectionType::Side ? -(m_InitialRootPos.x * static_cast<float>(m_FlipX)) : 0.0f;
    root->SetLocalPosition({x, m_InitialRootPos.y, m_InitialRootPos.z});
}

void QelHealthBar::Hide(bool hide) {
    if (plat::Transform* root = m_CachedRootTransform.Get()) root->SetLocalScale(hide ? plat::Vec3{} : m_InitialRootScale);
}
