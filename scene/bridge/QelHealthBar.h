// A sprite health bar: shrinks the bar from its left edge and places or hides the bar's root
// (the sprite's parent) by facing and flip.
#pragma once
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"
#include "scene/bridge/QelDirectionType.h"

class QelHealthBar : public plat::Component {
public:
    // The bar's local x scale becomes `scale`, and its local x (scale - 1) x sprite width x 0.5,
    // so a sprite centred on its pivot keeps its left edge.
    void ShowHp(float scale);
    void OnChangeDir(eQelDirectionType dir);
    void OnChangeFlipX(bool flip);
    // The root's local position: x mirrored by the flip when facing sideways (0 otherwise), y and z
    // as created.
    void UpdateRootTransform();
    // The root's local scale: zero, or as created.
    void Hide(bool hide);

    plat::Vec3 InitialRootScale() const { return m_InitialRootScale; }
    plat::Transform* CachedRootTransform() const { return m_CachedRootTransform.Get(); }
    float SpriteWidth() const { return m_SpriteWidth; }

protected:
    void OnCreate() override;

private:
    plat::Vec3 m_InitialRootPos;
    plat::Vec3 m_InitialRootScale;
    float m_SpriteWidth = 0;
    plat::Ref<plat::Transform> m_CachedRootTransform;
    eQelDirectionType m_DirType = eQelDirectionType::None;
    int m_FlipX = 0;
};
