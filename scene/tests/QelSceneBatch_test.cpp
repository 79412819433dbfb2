// Static mesh batching: objects join a batch after their still frames, a batch merges after its
// unchanged frames (never a lone member), a move or a leave un-merges at once, batches split at
// 65534 vertices and by material key, and models inside the UI are never batched.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/HeadlessDriver.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "scene/batch/BatchRenderer.h"

namespace {

// Drives the batching manager on a headless engine, one counted frame at a time, and checks which
// renderer draws each object. Watched builds an object and its watcher; each Step then lets
// watchers join or leave the manager's batches, and Batches, First and Merged read the result from
// the manager's material table. The engine is declared before the driver that is built on it, so
// it is also destroyed after it. The frame counts in the tests are exact, so an extra Step during
// set-up would shift the expectations that follow.
struct World {
    plat::Engine m_Engine;
    plat::HeadlessDriver m_Driver{m_Engine};
    BatchRendererManager& m_Manager = *BatchRendererManager::CreateInstance();

    // Makes a new material object on each call. Batches are keyed by text and not by object, so
    // two calls with "Stone" still end up under one key, which the split test relies on.
    std::shared_ptr<plat::Material> Material(const std::string& name) {
        return std::make_shared<plat::Material>(name, "Standard");
    }
    // A still object with a mesh of `vertices` points (a box when 0), watched by a BatchRenderer.
    BatchRenderer& Watched(const std::string& name, plat::Vec3 position, std::shared_ptr<plat::Material> material,
                           int vertices = 0, bool oneTime = false, plat::Transform* parent = nullptr) {
        plat::GameObject& go = m_Engine.CreateObject(name);
        // The parent is set without keeping the world position, so the position has to be set
        // afterwards to be the one the caller asked for.
        if (parent) go.GetTransform().SetParent(parent, false);
        go.GetTransform().SetPosition(position);
        std::shared_ptr<plat::Mesh> mesh = plat::Primitives::Box({1, 1, 1});
        if (vertices > 0) {
            mesh = std::make_shared<plat::Mesh>("Big");
            // The big mesh is just a count of zero points without triangles. That is enough for
            // the vertex cap but gives nothing to look at.
            mesh->SetVertices(std::vector<plat::Vec3>(static_cast<std::size_t>(vertices)));
        }
        go.AddComponent<plat::MeshFilter>(mesh);
        go.AddComponent<plat::MeshRenderer>().SetSharedMaterial(std::move(material));
        BatchRenderer& watcher = go.AddComponent<BatchRenderer>();
        // The flag is part of the batch key, so it has to be set before the first frame runs.
        watcher.m_OneTime = oneTime;
        return watcher;
    }
    int Batches() const {
        int n = 0;
        // Counts over all keys, because one key can hold several batches once the vertex cap
        // splits them.
        for (const auto& [key, batches] : m_Manager.MaterialTable()) n += static_cast<int>(batches.size());
        return n;
    }
    const BatchRendererManager::_Batch* First() const {
        const auto& table = m_Manager.MaterialTable();
        // Null when there is no key yet or the first key has no batch. The order of the two tests
        // matters, since front() on an empty table is undefined.
        return table.empty() || table.front().second.empty() ? nullptr : table.front().second.front().get();
    }
};

bool Merged(const World& w) {
    // Looks at the first batch only. A batch that has not been merged may have no renderer yet or
    // a disabled one, and both count as not merged.
    const auto* batch = w.First();
    return batch && batch->MshRenderer() && batch->MshRenderer()->Enabled();
}

TEST(QelSceneBatch, StillObjectsJoinAfterTenFramesAndMergeTenFramesLater) {
    World w;
    auto stone = w.Material("Stone");
    BatchRenderer& a = w.Watched("a", {1, 0, 0}, stone);
    BatchRenderer& b = w.Watched("b", {4, 0, 2}, stone);
    // Ten steps are one short: the first step still counts as a change, so the tenth still frame
    // is step 11.
    w.m_Driver.Steps(10);
    EXPECT_FALSE(a.Stable());
    w.m_Driver.Step();
    EXPECT_TRUE(a.Stable() && b.Stable()) << "joined in the tenth frame after the last change";
    ASSERT_EQ(w.Batches(), 1);
    EXPECT_EQ(w.First()->UnitCount(), 2);
    // The join in step 11 is the batch's last change and counts as its first unchanged frame, so
    // steps 11 to 20 make ten. This stops at step 19.
    w.m_Driver.Steps(8);
    EXPECT_FALSE(Merged(w));
    EXPECT_TRUE(a.Renderer()->Enabled());
    w.m_Driver.Step();
    ASSERT_TRUE(Merged(w)) << "merged once the batch stayed unchanged for ten frames";
    EXPECT_FALSE(a.Renderer()->Enabled());
    EXPECT_FALSE(b.Renderer()->Enabled());
    EXPECT_EQ(w.m_Manager.GetMeshRenderer("Stone"), w.First()->MshRenderer());
    EXPECT_EQ(w.m_Manager.GetMeshRenderer("Marble"), nullptr);

    // The combined mesh holds both boxes where they stand (the manager sits at the origin).
    const plat::Mesh& drawn = w.First()->MshRenderer()->GetGameObject().GetComponent<plat::MeshFilter>()->SharedMesh()->DrawData();
    ASSERT_EQ(drawn.VertexCount(), 2 * a.MeshVertexCount());
    // Box a spans x 0.5 to 1.5 and z -0.5 to 0.5, box b spans x 3.5 to 4.5 and z 1.5 to 2.5. The
    // bounds are their union, which shows that each box was moved to its world position before
    // merging.
    EXPECT_EQ(drawn.GetBounds().m_Min, plat::Vec3(0.5f, -0.5f, -0.5f));
    EXPECT_EQ(drawn.GetBounds().m_Max, plat::Vec3(4.5f, 0.5f, 2.5f));
    EXPECT_FALSE(w.First()->MshRenderer()->GetGameObject().GetComponent<plat::MeshFilter>()->SharedMesh()->IsReadable())
        << "no CPU-side copy after the upload";
}

TEST(QelSceneBatch, ALoneObjectIsNeverMerged) {
    World w;
    BatchRenderer& a = w.Watched("alone", {0, 0, 0}, w.Material("Stone"));
    // Forty steps are twice what a pair needs to merge, so what holds the batch back is its single
    // member and not the time. Being stable and being merged are separate states.
    w.m_Driver.Steps(40);
    EXPECT_TRUE(a.Stable());
    EXPECT_TRUE(w.First()->IsStable());
    EXPECT_FALSE(Merged(w));
    EXPECT_TRUE(a.Renderer()->Enabled());
}

TEST(QelSceneBatch, AMoveUngroupsAtOnceAndTheRestMergeAgain) {
    World w;
    auto stone = w.Material("Stone");
    BatchRenderer& a = w.Watched("a", {0, 0, 0}, stone);
    BatchRenderer& b = w.Watched("b", {2, 0, 0}, stone);
    BatchRenderer& c = w.Watched("c", {4, 0, 0}, stone);
    w.m_Driver.Steps(20);
    ASSERT_TRUE(Merged(w));

    c.GetTransform().SetPosition({5, 0, 0});
    // This is step 21. The watcher notices the move, c leaves, and all three objects have to be
    // drawn by their own renderers again in the same frame, or some would vanish.
    w.m_Driver.Step();
    EXPECT_FALSE(c.Stable());
    EXPECT_EQ(w.First()->UnitCount(), 2);
    EXPECT_FALSE(Merged(w));
    EXPECT_TRUE(a.Renderer()->Enabled() && b.Renderer()->Enabled() && c.Renderer()->Enabled());
    w.m_Driver.Steps(8);
    EXPECT_FALSE(Merged(w));
    w.m_Driver.Step();  // the batch's tenth unchanged frame (counting the one c left in)
    EXPECT_TRUE(Merged(w)) << "the two left merge again";
    EXPECT_FALSE(a.Renderer()->Enabled());
    EXPECT_TRUE(c.Renderer()->Enabled());
    w.m_Driver.Step();  // c's tenth still frame: it comes back
    EXPECT_TRUE(c.Stable());
    EXPECT_EQ(w.First()->UnitCount(), 3);
    EXPECT_FALSE(Merged(w)) << "c's return un-merges them";
    // The join in step 31 restarts the count, so the merge is due in step 40. Ten steps reach 41.
    w.m_Driver.Steps(10);
    EXPECT_TRUE(Merged(w));
    EXPECT_FALSE(c.Renderer()->Enabled());

    // Leaving by being disabled, and by going away.
    b.SetEnabled(false);
    // No step lies between the disabling and this check: the watcher leaves its batch inside
    // SetEnabled. A destroyed object leaves only when a frame has run, hence the steps below.
    EXPECT_EQ(w.First()->UnitCount(), 2);
    EXPECT_TRUE(b.Renderer()->Enabled());
    EXPECT_FALSE(Merged(w));
    w.m_Engine.Destroy(&c.GetGameObject());
    w.m_Driver.Step();
    EXPECT_EQ(w.First()->UnitCount(), 1);
    w.m_Engine.Destroy(&a.GetGameObject());
    w.m_Driver.Step();
    EXPECT_EQ(w.Batches(), 0) << "the last member gone, the batch goes";
}

TEST(QelSceneBatch, BatchesSplitByVertexCapAndMaterialKey) {
    struct Case {
        const char* m_Name;
        int m_VerticesA, m_VerticesB;
        bool m_OneTimeA, m_OneTimeB;
        const char* m_MaterialB;
        int m_Keys, m_Batches;
    };
    // The cap is inclusive: 32767 + 32767 = 65534 still fits one batch, while 40000 + 30000 =
    // 70000 opens a second one under the same key. A different flag or material gives a second key
    // instead.
    const Case cases[] = {
        {"40000 + 30000 vertices", 40000, 30000, false, false, "Stone", 1, 2},
        {"exactly 65534 vertices", 32767, 32767, false, false, "Stone", 1, 1},
        {"one-time against watching", 0, 0, true, false, "Stone", 2, 2},
        {"another material", 0, 0, false, false, "Marble", 2, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.m_Name);
        World w;
        w.Watched("a", {0, 0, 0}, w.Material("Stone"), k.m_VerticesA, k.m_OneTimeA);
        w.Watched("b", {3, 0, 0}, w.Material(k.m_MaterialB), k.m_VerticesB, k.m_OneTimeB);
        // Step 11 is the first in which both objects have joined. The batches are counted before
        // any merge is due.
        w.m_Driver.Steps(11);
        EXPECT_EQ(static_cast<int>(w.m_Manager.MaterialTable().size()), k.m_Keys);
        EXPECT_EQ(w.Batches(), k.m_Batches);
        for (const auto& [key, batches] : w.m_Manager.MaterialTable())
            for (const auto& batch : batches) EXPECT_LE(batch->VertexCount(), BatchRendererManager::kMaxVertices);
    }
    World w;
    w.Watched("a", {0, 0, 0}, w.Material("Stone"), 0, true);
    w.m_Driver.Steps(11);
    // The key is the material name, the shader name and the one-time flag written one after the
    // other.
    EXPECT_EQ(w.m_Manager.MaterialTable().front().first, "StoneStandardTrue");
}

TEST(QelSceneBatch, AOneTimeObjectStaysInItsBatchWhenDisabled) {
    World w;
    auto stone = w.Material("Stone");
    BatchRenderer& a = w.Watched("a", {0, 0, 0}, stone, 0, true);
    BatchRenderer& b = w.Watched("b", {2, 0, 0}, stone, 0, true);
    w.m_Driver.Steps(20);
    ASSERT_TRUE(Merged(w));
    // For a watching object, disabling means leaving the batch. A one-time object switches itself
    // off after joining and has to stay a member.
    EXPECT_FALSE(a.Enabled()) << "stops watching once it joined";
    a.GetTransform().SetPosition({9, 0, 0});  // not watched any more: the batch stays merged
    w.m_Driver.Steps(3);
    EXPECT_TRUE(Merged(w));
    EXPECT_FALSE(b.Renderer()->Enabled());
}

TEST(QelSceneBatch, PlantingSkipsTheUiAndReportsExtraMaterials) {
    World w;
    auto stone = w.Material("Stone");
    plat::GameObject& scenery = w.m_Engine.CreateObject("Scenery");
    auto add = [&](const std::string& name, std::vector<std::shared_ptr<plat::Material>> materials) {
        plat::GameObject& go = w.m_Engine.CreateObject(name);
        // The objects must hang under the scenery before planting, which looks for renderers below
        // the object it is given.
        go.GetTransform().SetParent(&scenery.GetTransform(), false);
        go.AddComponent<plat::MeshFilter>(plat::Primitives::Box({1, 1, 1}));
        go.AddComponent<plat::MeshRenderer>().SetSharedMaterials(std::move(materials));
        return &go;
    };
    plat::GameObject* plain = add("plain", {stone});
    plat::GameObject* twoMaterials = add("two", {stone, w.Material("Moss")});
    plat::GameObject* bare = add("bare", {});
    BatchRenderer::PlantBatchRenderer(scenery, 10, 10, false);
    EXPECT_NE(plain->GetComponent<BatchRenderer>(), nullptr);
    EXPECT_NE(twoMaterials->GetComponent<BatchRenderer>(), nullptr) << "batched anyway, first material only";
    EXPECT_TRUE(w.m_Driver.Log().Contains(plat::LogLevel::Error, "More than one material: two"));
    EXPECT_EQ(bare->GetComponent<BatchRenderer>(), nullptr);

    plat::GameObject& ui = w.m_Engine.CreateObject("All UI");
    BatchRenderer& inUi = w.Watched("model", {0, 0, 0}, stone, 0, false, &ui.GetTransform());
    BatchRenderer& outside = w.Watched("rock", {0, 0, 0}, w.Material("Sand"));
    // Well past the eleven steps an object needs to join, so the model under "All UI" is left out
    // because of its ancestor and not for lack of time.
    w.m_Driver.Steps(30);
    EXPECT_FALSE(inUi.Stable());
    EXPECT_TRUE(outside.Stable());
    // Reads Sand's batch from the end of the table, so it depends on Sand's key coming after
    // Stone's.
    EXPECT_EQ(w.m_Manager.GetMeshRenderer("Sand"), w.m_Manager.MaterialTable().back().second.front()->MshRenderer());
    w.m_Manager.Clear();
    EXPECT_EQ(w.Batches(), 0);
}

}  // namespace
