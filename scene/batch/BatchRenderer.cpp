// Static mesh batching: the watched objects' stillness counters, the manager's material table and
// the batches' unstable/stable machine that merges and un-merges their members.
#include "scene/batch/BatchRenderer.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

// ---- BatchRenderer ----

void BatchRenderer::PlantBatchRenderer(plat::GameObject& object, int stableTickCount, int batchStableTickCount,
                                       bool oneTime) {
    // Watchers report to the manager, so it is created first. Without a current engine there is
    // none, and nothing is planted.
    if (BatchRendererManager::CreateInstance() == nullptr) return;
    for (plat::MeshRenderer* renderer : object.GetComponentsInChildren<plat::MeshRenderer>(false)) {
        // A skinned mesh changes shape as it animates, so it cannot be merged into a static mesh.
        if (dynamic_cast<plat::SkinnedMeshRenderer*>(renderer) != nullptr || !renderer->Enabled()) continue;
        plat::GameObject& holder = renderer->GetGameObject();
        // An object gets one watcher at most. Planting again over the same tree keeps the first
        // watcher with its tick counts.
        if (holder.GetComponent<BatchRenderer>() != nullptr) continue;
        if (renderer->SharedMaterials().size() > 1) plat::Log::Error("More than one material: " + holder.Name());
        if (!renderer->SharedMaterial()) continue;
        plat::MeshFilter* filter = holder.GetComponent<plat::MeshFilter>();
        if (filter == nullptr || !filter->SharedMesh()) continue;
        if (filter->SharedMesh()->SubMeshCount() > 1) plat::Log::Error("More than one subMesh: " + holder.Name());
        BatchRenderer& watcher = holder.AddComponent<BatchRenderer>();
        // The settings arrive after the component is added, which works because OnEnable reads
        // none of them; they first matter in Update.
        watcher.m_StableTickCount = stableTickCount;
        watcher.m_BatchStableTickCount = batchStableTickCount;
        watcher.m_OneTime = oneTime;
    }
}

std::string BatchRenderer::GetKeywordFromRenderer() const {
    const plat::MeshRenderer* renderer = m_MeshRenderer.Get();
    const auto material = renderer ? renderer->SharedMaterial() : nullptr;
    if (!material) return m_OneTime ? "True" : "False";
    // The key decides who may share a batch. Material "Stone" with shader "Lit" on a one-time
    // watcher gives "StoneLitTrue", so one-time and continuing watchers never mix.
    return material->Name() + material->Shader() + (m_OneTime ? "True" : "False");
}

int BatchRenderer::MeshVertexCount() const {
    const plat::MeshFilter* filter = m_MeshFilter.Get();
    return filter && filter->SharedMesh() ? filter->SharedMesh()->VertexCount() : 0;
}

void BatchRenderer::OnEnable() {
    // Enabling the component again lifts an earlier RemoveThis.
    removed = false;
    m_Transform = &GetTransform();
    // 3D models shown inside the UI are never batched.
    if (GetTransform().Root().GetGameObject().Name() == "All UI" || m_MeshRenderer) return;
    plat::MeshRenderer* renderer = GetGameObject().GetComponent<plat::MeshRenderer>();
    if (renderer == nullptr || dynamic_cast<plat::SkinnedMeshRenderer*>(renderer) != nullptr) return;
    m_MeshRenderer = renderer;
    if (renderer->SharedMaterials().size() > 1) plat::Log::Error("More than one material: " + GetGameObject().Name());
    // Without a material the filter reference stays empty, and Update then returns early for this
    // object.
    if (renderer->SharedMaterial())
        if (plat::MeshFilter* filter = GetGameObject().GetComponent<plat::MeshFilter>()) m_MeshFilter = filter;
}

void BatchRenderer::Update() {
    if (removed) return;
    BatchRendererManager* manager = BatchRendererManager::Instance();
    plat::Transform* transform = m_Transform.Get();
    if (!m_MeshRenderer || !m_MeshFilter || !m_MeshFilter->SharedMesh() || manager == nullptr || transform == nullptr)
        return;
    // The position is measured from the manager, so an object that shifts by the same offset as
    // the manager still counts as unmoved.
    const plat::Vec3 p = transform->Position() - manager->MyTransform()->Position();
    const plat::Quat r = transform->Rotation();
    const int l = GetGameObject().Layer();
    // Movement is judged against the previous tick. The squared limit 1e-10 is a distance of
    // 0.00001, and a dot product of 0.999999 is a turn of about 0.16 degrees. A change of layer
    // counts as movement too, since the merged object has a single layer.
    if ((p - m_Position).SqrLength() >= 1e-10f || plat::Quat::Dot(r, m_Rotation) <= 0.999999f || l != m_Layer) {
        if (Stable()) manager->RemoveRenderer(this);
        m_StableCount = 0;
    }
    m_Position = p;
    m_Rotation = r;
    m_Layer = l;
    const int c = m_StableCount;
    // The counter climbs to one past the limit and stays there, so the object is handed over once
    // per rest. With a limit of 3, the tick that sees a movement ends at 1, the next two reach 2
    // and 3, and the fourth adds the object and stores 4.
    if (c < m_StableTickCount) {
        m_StableCount = c + 1;
    } else if (c == m_StableTickCount) {
        m_StableCount = c + 1;
        manager->AddRenderer(this, m_BatchStableTickCount);
        // A one-time watcher has done its work once it is in a batch, so it stops updating.
        // OnDisable spares this case, or the object would leave the batch at once.
        if (m_OneTime) SetEnabled(false);
    }
}

void BatchRenderer::LeaveBatch() {
    if (BatchRendererManager* manager = BatchRendererManager::Instance()) manager->RemoveRenderer(this);
    // With the counter back at zero the object must rest for the full count before it can join
    // again.
    m_StableCount = 0;
}

void BatchRenderer::RemoveThis() {
    // The mark stops Update from counting the object back into a batch.
    removed = true;
    LeaveBatch();
}

void BatchRenderer::OnDisable() {
    if (!m_OneTime) LeaveBatch();
}

// Destruction removes one-time watchers as well, so no batch keeps an entry for a watcher that is
// gone.
void BatchRenderer::OnDestroy() { LeaveBatch(); }

// ---- the batch and its two states ----

class BatchRendererManager::_Batch::_State_Unstable : public QelStateMachine<Status>::QelState {
public:
    explicit _State_Unstable(_Batch& batch) : m_Batch(batch) {}
    void EnterState() override { m_Count = 0; }
    void UpdateState() override {
        // The count starts over on each entry and each change of members. With a limit of 5, the
        // fifth update without a change merges the batch.
        if (++m_Count >= m_Batch.m_StableTickCount) m_Fsm->ChangeState(Status::Stable);
    }
    _Batch& m_Batch;
    int m_Count = 0;
};

// Merging is tied to this state alone: entering it combines the members and leaving it gives them
// back their own renderers. Code that changes the members therefore has to leave the state for the
// merged mesh to be rebuilt.
class BatchRendererManager::_Batch::_State_Stable : public QelStateMachine<Status>::QelState {
public:
    explicit _State_Stable(_Batch& batch) : m_Batch(batch) {}
    void EnterState() override { m_Batch.Group(); }
    void ExitState() override { m_Batch.Ungroup(); }
    _Batch& m_Batch;
};

BatchRendererManager::_Batch::_Batch(BatchRendererManager& manager, int stableTickCount)
    : m_StableTickCount(stableTickCount), m_Manager(manager) {
    m_sm.AddState(Status::Unstable, std::make_shared<_State_Unstable>(*this));
    m_sm.AddState(Status::Stable, std::make_shared<_State_Stable>(*this));
    m_sm.ChangeState(Status::Unstable);
}

BatchRendererManager::_Batch::~_Batch() { Destroy(); }

// Called after each change of members. A merged batch is taken apart, while an unmerged one only
// restarts its count, so a run of arrivals leads to one merge after the last of them instead of
// one per arrival.
void BatchRendererManager::_Batch::LeaveStable() {
    if (m_sm.IsInState(Status::Stable)) {
        m_sm.Update();
        m_sm.ChangeState(Status::Unstable);  // un-merges
    } else if (auto* unstable = dynamic_cast<_State_Unstable*>(m_sm.CurState())) {
        unstable->m_Count = 0;
    }
}

void BatchRendererManager::_Batch::AddUnit(BatchRenderer* unit) {
    const int vertices = unit->MeshVertexCount();
    // The vertex count is stored with the member, so removal subtracts exactly what was added even
    // if the mesh has been swapped since.
    m_Units.emplace_back(unit, vertices);
    m_VertexCount += vertices;
    LeaveStable();
}

bool BatchRendererManager::_Batch::RemoveUnit(BatchRenderer* unit) {
    auto it = std::find_if(m_Units.begin(), m_Units.end(), [unit](const auto& u) { return u.first == unit; });
    if (it == m_Units.end()) return false;
    m_VertexCount -= it->second;
    m_Units.erase(it);
    // The member has already left the list, so the un-merge below would not reach it. Its own
    // renderer has to be switched on here or the object would stay invisible.
    if (plat::MeshRenderer* own = unit->Renderer()) own->SetEnabled(true);
    LeaveStable();
    return true;
}

void BatchRendererManager::_Batch::Construct(BatchRenderer& member) {
    plat::MeshRenderer* own = member.Renderer();
    // The merged object is built once, taking its name, layer and shadow settings from the member
    // passed in. Later merges reuse it and refresh only the material.
    if (!m_Go) {
        plat::GameObject& go = m_Manager.GetEngine().CreateObject(member.GetKeywordFromRenderer());
        go.SetLayer(member.GetGameObject().Layer());
        go.GetTransform().SetParent(m_Manager.MyTransform(), false);
        // The combined vertices are in the manager's space, so this object must sit on the manager
        // without offset or rotation.
        go.GetTransform().SetLocalPosition({});
        go.GetTransform().SetLocalRotation(plat::Quat::Identity());
        m_MshFilter = &go.AddComponent<plat::MeshFilter>();
        plat::MeshRenderer& renderer = go.AddComponent<plat::MeshRenderer>();
        if (own) {
            renderer.SetShadowCasting(own->ShadowCasting());
            renderer.SetReceiveShadows(own->ReceiveShadows());
        }
        m_MshRenderer = &renderer;
        m_Go = &go;
    }
    if (m_MshRenderer && own) m_MshRenderer->SetSharedMaterial(own->SharedMaterial());
}

void BatchRendererManager::_Batch::Group() {
    if (m_Units.size() < 2) return;  // a single object keeps drawing itself
    // Each vertex goes from the member's space to the world and then into the manager's space.
    // With the manager at x = 10 and an unrotated member at x = 12, a vertex at x = 1 lies at 13
    // in the world and is stored as 3.
    const plat::Mat4 toManager = m_Manager.MyTransform()->WorldToLocalMatrix();
    std::vector<plat::CombineInstance> entries;
    for (const auto& [unit, vertices] : m_Units) {
        plat::MeshRenderer* own = unit->Renderer();
        plat::MeshFilter* filter = unit->Filter();
        // Members that have lost their renderer or mesh are left out of the merge, and the first
        // usable one sets up the merged object.
        if (own == nullptr || filter == nullptr || !filter->SharedMesh()) continue;
        if (entries.empty()) Construct(*unit);
        entries.push_back({filter->SharedMesh(), 0, toManager * unit->GetTransform().LocalToWorldMatrix()});
        // The member's own renderer goes off, as the object would otherwise be drawn twice.
        own->SetEnabled(false);
    }
    if (!m_MshRenderer || !m_MshFilter) return;
    m_MshRenderer->SetEnabled(true);
    m_Mesh = std::make_shared<plat::Mesh>(m_Go ? m_Go->Name() : "Combined");
    m_Mesh->CombineMeshes(entries, true);
    m_Mesh->UploadMeshData(true);  // no CPU-side copy is kept
    m_MshFilter->SetSharedMesh(m_Mesh);
}

void BatchRendererManager::_Batch::Ungroup() {
    for (const auto& [unit, vertices] : m_Units)
        if (plat::MeshRenderer* own = unit->Renderer()) own->SetEnabled(true);
    // The merged object is only hidden, so the next merge can use it again with a new mesh.
    if (m_MshRenderer) m_MshRenderer->SetEnabled(false);
}

void BatchRendererManager::_Batch::Destroy() {
    m_Mesh.reset();
    if (m_MshFilter) m_MshFilter->SetSharedMesh(nullptr);
    if (m_Go && m_Go->ActiveInHierarchy()) m_Go->GetEngine().Destroy(m_Go.Get());
    m_Go.Reset();
}

void BatchRendererManager::_Batch::DumpInfo() const {
    for (const auto& [unit, vertices] : m_Units) plat::Log::Info(unit->GetGameObject().Name());
}

// ---- the manager ----

BatchRendererManager* BatchRendererManager::CreateInstance() {
    if (BatchRendererManager* existing = Instance()) return existing;
    plat::Engine* engine = plat::Engine::Current();
    if (engine == nullptr) return nullptr;
    engine->CreateObject("BatchRenderer").AddComponent<BatchRendererManager>();
    return Instance();
}

void BatchRendererManager::OnCreate() {
    TarnSingleton<BatchRendererManager>::OnCreate();
    GetEngine().KeepAcrossLoads(GetGameObject());
}

void BatchRendererManager::AddRenderer(BatchRenderer* renderer, int batchStableTickCount) {
    const std::string key = renderer->GetKeywordFromRenderer();
    const int vertices = renderer->MeshVertexCount();
    auto entry = std::find_if(m_MaterialTable.begin(), m_MaterialTable.end(),
                              [&key](const auto& e) { return e.first == key; });
    if (entry == m_MaterialTable.end()) {
        m_MaterialTable.emplace_back(key, std::vector<std::unique_ptr<_Batch>>{});
        entry = std::prev(m_MaterialTable.end());
    }
    auto& batches = entry->second;
    // The newest batch is tried first. A batch of 900 vertices takes a mesh of 200 only if the
    // limit is at least 1100.
    for (auto it = batches.rbegin(); it != batches.rend(); ++it) {
        if ((*it)->VertexCount() + vertices <= kMaxVertices) {
            (*it)->AddUnit(renderer);
            return;
        }
    }
    // A new batch takes its first member without a size check, so a mesh above the limit still
    // gets a batch of its own. The tick count passed in matters only here; an existing batch keeps
    // the one it was made with.
    batches.push_back(std::make_unique<_Batch>(*this, batchStableTickCount));
    batches.back()->AddUnit(renderer);
}

void BatchRendererManager::RemoveRenderer(BatchRenderer* renderer) {
    // All keys are searched instead of computing the watcher's key, because its material may have
    // changed since it joined and would then point to the wrong entry.
    for (auto& [key, batches] : m_MaterialTable) {
        // Walking backwards keeps the remaining indices valid when an emptied batch is erased.
        for (std::size_t i = batches.size(); i-- > 0;) {
            if (batches[i]->RemoveUnit(renderer) && batches[i]->UnitCount() == 0) batches.erase(batches.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Empty keys go after the loop, since erasing them inside it would invalidate the iteration
    // over the table.
    std::erase_if(m_MaterialTable, [](const auto& e) { return e.second.empty(); });
}

void BatchRendererManager::Clear() { m_MaterialTable.clear(); }

plat::MeshRenderer* BatchRendererManager::GetMeshRenderer(const std::string& keyPart) const {
    // The first key containing the text decides, in order of creation, and only its oldest batch
    // is asked.
    for (const auto& [key, batches] : m_MaterialTable)
        if (key.find(keyPart) != std::string::npos) return batches.empty() ? nullptr : batches.front()->MshRenderer();
    return nullptr;
}

void BatchRendererManager::LateUpdate() {
    for (auto& [key, batches] : m_MaterialTable)
        for (auto& batch : batches) batch->Update();
}

void BatchRendererManager::OnDestroy() {
    // The batches refer back to this manager, so they are dropped before the base class handles
    // its destruction.
    Clear();
    TarnSingleton<BatchRendererManager>::OnDestroy();
}
