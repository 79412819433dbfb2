// The model root: the model's animator and its renderers.
#include "scene/agents/QelAILibVornAgentModelRoot.h"

#include "platform/scene/GameObject.h"

// Finds a model's animator and renderers and switches the renderers together. Both are looked up
// once and then kept, so later calls work on the stored references, and a copied model has them
// redirected to its own parts.
void QelAILibVornAgentModelRoot::Init(QelAILibVornAgent*, QelBrainData*) {
    if (!m_Animator) m_Animator = GetGameObject().GetComponentInChildren<plat::Animator>(true);
}

const std::vector<plat::Ref<plat::Renderer>>& QelAILibVornAgentModelRoot::Renderers() {
    if (!m_RenderersFetched) {
        // Set apart from the list, so a model without renderers is not searched again.
        m_RenderersFetched = true;
        for (plat::Renderer* r : GetGameObject().GetComponentsInChildren<plat::Renderer>(true)) m_Renderers.emplace_back(r);
    }
    return m_Renderers;
}

void QelAILibVornAgentModelRoot::SetRenderers(std::vector<plat::Ref<plat::Renderer>> renderers) {
    m_Renderers = std::move(renderers);
    m_RenderersFetched = true;
}

void QelAILibVornAgentModelRoot::SetRenderersEnable(bool visible) {
    if (visible == m_RenderersVisible) return;
    for (const plat::Ref<plat::Renderer>& r : Renderers()) {
        if (plat::Renderer* renderer = r.Get()) renderer->SetEnabled(visible);
    }
    m_RenderersVisible = visible;
}

void QelAILibVornAgentModelRoot::OnCopied(const plat::CopyMap& map) {
    // Cloning copies the members as they are, so until this remap the references still point into
    // the source model.
    m_Animator = map.Remap(m_Animator);
    for (plat::Ref<plat::Renderer>& r : m_Renderers) r = map.Remap(r);
}
