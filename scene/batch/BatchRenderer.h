// Static mesh batching: a BatchRenderer watches one mesh object and, once it has stayed still for
// some frames, hands it to the persistent BatchRendererManager, which groups still meshes by
// material into batches of at most 65534 vertices and merges a batch that stayed unchanged into
// one combined mesh, hiding the members' own renderers until one of them moves or leaves.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"
#include "scene/bridge/TarnSingleton.h"
#include "simulation/kernel/QelStateMachine.h"

class BatchRendererManager;

class BatchRenderer : public plat::Component {
public:
    // Makes the manager when there is none, then watches every enabled mesh renderer of the object
    // and its active descendants that is not watched yet and has a material and a mesh.
    static void PlantBatchRenderer(plat::GameObject& object, int stableTickCount = 10, int batchStableTickCount = 10,
                                   bool oneTime = false);

    // Stops watching until the component is enabled again, leaving its batch.
    void RemoveThis();

    bool OneTime() const { return m_OneTime; }
    // In a batch.
    bool Stable() const { return m_StableCount > m_StableTickCount; }
    plat::Transform* MyTransform() const { return m_Transform.Get(); }
    plat::MeshRenderer* Renderer() const { return m_MeshRenderer.Get(); }
    plat::MeshFilter* Filter() const { return m_MeshFilter.Get(); }
    // The material name, its shader's name and the one-time flag ("True"/"False"), joined.
    std::string GetKeywordFromRenderer() const;
    int MeshVertexCount() const;

    int m_StableTickCount = 10;
    int m_BatchStableTickCount = 10;
    bool m_OneTime = false;

protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void LeaveBatch();

    plat::Ref<plat::MeshRenderer> m_MeshRenderer;
    plat::Ref<plat::MeshFilter> m_MeshFilter;
    plat::Vec3 m_Position;
    plat::Quat m_Rotation{0, 0, 0, 0};
    int m_Layer = 0;
    int m_StableCount = 0;
    plat::Ref<plat::Transform> m_Transform;
    bool removed = false;
};

class BatchRendererManager : public TarnSingleton<BatchRendererManager> {
public:
    static constexpr int kMaxVertices = 65534;

    // The one manager: a root object "BatchRenderer" kept across scene loads, made when none exists.
    static BatchRendererManager* CreateInstance();

    void AddRenderer(BatchRenderer* renderer, int batchStableTickCount);
    void RemoveRenderer(BatchRenderer* renderer);
    // Destroys every batch; members keep their renderers as they are (a merged one stays hidden).
    void Clear();
    // The combined renderer of the first batch of the first material key containing the text.
    plat::MeshRenderer* GetMeshRenderer(const std::string& keyPart) const;
    plat::Transform* MyTransform() const { return &GetTransform(); }

    class _Batch {
    public:
        enum class Status { Unstable = 0, Stable = 1 };
        _Batch(BatchRendererManager& manager, int stableTickCount);
        ~_Batch();
        _Batch(const _Batch&) = delete;
        _Batch& operator=(const _Batch&) = delete;

        void AddUnit(BatchRenderer* unit);
        // True when it was a member; its own renderer draws again.
        bool RemoveUnit(BatchRenderer* unit);
        int UnitCount() const { return static_cast<int>(m_Units.size()); }
        int VertexCount() const { return m_VertexCount; }
        plat::MeshRenderer* MshRenderer() const { return m_MshRenderer.Get(); }
        bool IsStable() const { return m_sm.IsInState(Status::Stable); }
        void Update() { m_sm.Update(); }
        void Construct(BatchRenderer& member);
        void Group();
        void Ungroup();
        void Destroy();
        void DumpInfo() const;

        int m_StableTickCount = 10;

    private:
        class _State_Unstable;
        class _State_Stable;
        void LeaveStable();

        BatchRendererManager& m_Manager;
        std::vector<std::pair<BatchRenderer*, int>> m_Units;  // members in joining order, with their vertex counts
        plat::Ref<plat::GameObject> m_Go;
        plat::Ref<plat::MeshFilter> m_MshFilter;
        plat::Ref<plat::MeshRenderer> m_MshRenderer;
        std::shared_ptr<plat::Mesh> m_Mesh;
        int m_VertexCount = 0;
        QelStateMachine<Status> m_sm;
    };

    // Batches by material key, keys in the order they first came.
    const std::vector<std::pair<std::string, std::vector<std::unique_ptr<_Batch>>>>& MaterialTable() const {
        return m_MaterialTable;
    }

protected:
    void OnCreate() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    std::vector<std::pair<std::string, std::vector<std::unique_ptr<_Batch>>>> m_MaterialTable;
};
