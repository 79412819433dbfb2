// The component on every model instance an agent shows: it knows the model's animator and
// switches the model's renderers on and off.
#pragma once
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/core/Ref.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"
#include "scene/bridge/QelDirectionType.h"

class QelAILibVornAgent;
class QelBrainData;

class QelAILibVornAgentModelRoot : public plat::Component {
public:
    std::unique_ptr<plat::Component> Clone() const override {
        return std::make_unique<QelAILibVornAgentModelRoot>(*this);
    }

    // Takes the first animator of the model (itself or its children) unless one is set already.
    void Init(QelAILibVornAgent* agent, QelBrainData* brain);

    plat::Animator* Animator() const { return m_Animator.Get(); }
    void SetAnimator(plat::Animator* animator) { m_Animator = animator; }
    // On first read every renderer of the model and its children, inactive ones included.
    const std::vector<plat::Ref<plat::Renderer>>& Renderers();
    void SetRenderers(std::vector<plat::Ref<plat::Renderer>> renderers);
    bool RenderersVisible() const { return m_RenderersVisible; }
    // Only on a change: every renderer that still exists is enabled or disabled.
    void SetRenderersEnable(bool visible);

    // A direction tag an object template may carry (nothing reads it).
    eQelDirectionType m_DirType = eQelDirectionType::None;

protected:
    void OnCopied(const plat::CopyMap& map) override;

private:
    plat::Ref<plat::Animator> m_Animator;
    std::vector<plat::Ref<plat::Renderer>> m_Renderers;
    bool m_RenderersFetched = false;
    bool m_RenderersVisible = true;
};
