// The battle scene's builder: board grounds, camera anchors, light and camera.
#include "scene/battle/QelBattleScene.h"

#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Transform.h"

namespace {

// QelBuildBattleScene creates the root under this name and QelBattleGround finds it again by the
// same name, so both must go on sharing the constant.
constexpr const char* kGroundRoot = "BattleGround";

// The local position is set after parenting, so it counts as an offset from the parent and not as
// a place in the world.
plat::GameObject& Child(plat::GameObject& parent, const std::string& name, plat::Vec3 local = {}) {
    plat::GameObject& c = parent.GetEngine().CreateObject(name);
    c.GetTransform().SetParent(&parent.GetTransform(), false);
    c.GetTransform().SetLocalPosition(local);
    return c;
}

// Axis-aligned quads in the x-z plane, one colour each, as one mesh.
class FlatQuads {
public:
    // n is the vertex count before the insert, so the second quad gets vertices 4 to 7 and
    // triangles 4, 5, 6 and 6, 7, 4. Callers pass x0 < x1 and z0 < z1; swapping one pair would
    // reverse the winding and turn the face away from the upward normals that Build gives it.
    void Add(float x0, float z0, float x1, float z1, plat::Color c) {
        const int n = static_cast<int>(m_Vertices.size());
        m_Vertices.insert(m_Vertices.end(), {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}});
        m_Colors.insert(m_Colors.end(), {c, c, c, c});
        m_Triangles.insert(m_Triangles.end(), {n, n + 1, n + 2, n + 2, n + 3, n});
    }
    // Moves the collected lists into the mesh, so one FlatQuads makes one mesh.
    std::shared_ptr<plat::Mesh> Build(const std::string& name) {
        auto mesh = std::make_shared<plat::Mesh>(name);
        // Sized from the vertices, so this has to come before they are moved out on the next line.
        std::vector<plat::Vec3> normals(m_Vertices.size(), plat::Vec3::Up());
        mesh->SetVertices(std::move(m_Vertices));
        mesh->SetNormals(std::move(normals));
        mesh->SetColors(std::move(m_Colors));
        mesh->SetTriangles(std::move(m_Triangles));
        return mesh;
    }

private:
    std::vector<plat::Vec3> m_Vertices;
    std::vector<plat::Color> m_Colors;
    std::vector<int> m_Triangles;
};

// The material gets no colour here: the quads carry theirs in the mesh's vertices. The queue
// orders the flat layers, 1800 for the frame and 1900 for the tiles and the bench.
void AddFlat(plat::GameObject& object, std::shared_ptr<plat::Mesh> mesh, int queue) {
    object.AddComponent<plat::MeshFilter>(std::move(mesh));
    auto& renderer = object.AddComponent<plat::MeshRenderer>();
    auto material = plat::MakeMaterial(object.GetEngine(), object.Name(), "Unlit/Color");
    material->SetRenderQueue(queue);
    renderer.SetSharedMaterial(material);
    renderer.SetShadowCasting(plat::ShadowCastingMode::Off);
}

void BuildGround(plat::GameObject& root, int seat) {
    // Grounds stand 100 apart while a frame is only 6.9 wide, so neighbouring boards never touch.
    plat::GameObject& ground = Child(root, "Ground_" + std::to_string(seat), {static_cast<float>(seat) * 100, 0, 0});
    // The frame under everything, then the tiles (own half warmer), then the bench's six slots.
    FlatQuads frame;
    // Leaves a rim of 0.45 around the tiles and the bench together: the tiles take x 0 to 6 and z
    // 0 to 8, and the bench reaches down to z -1.3.
    frame.Add(-0.45f, -1.75f, 6.45f, 8.45f, {0.16f, 0.14f, 0.13f, 1});
    // Sunk by 0.02, because in one plane with the tiles the two surfaces would flicker against
    // each other.
    AddFlat(Child(ground, "Frame", {0, -0.02f, 0}), frame.Build("BoardFrame"), 1800);
    FlatQuads tiles;
    for (int z = 0; z < 8; ++z) {
        for (int x = 0; x < 6; ++x) {
            const bool dark = (x + z) % 2 == 1;
            const plat::Color own = dark ? plat::Color{0.42f, 0.55f, 0.32f, 1} : plat::Color{0.5f, 0.63f, 0.38f, 1};
            const plat::Color far = dark ? plat::Color{0.36f, 0.47f, 0.36f, 1} : plat::Color{0.43f, 0.55f, 0.42f, 1};
            // The inset of 0.03 on each side leaves gaps of 0.06 between tiles, through which the
            // frame shows as grid lines.
            tiles.Add(x + 0.03f, z + 0.03f, x + 0.97f, z + 0.97f, z < 4 ? own : far);
        }
    }
    AddFlat(Child(ground, "Tiles"), tiles.Build("BoardTiles"), 1900);
    FlatQuads bench;
    // Slot i is centred on x = i + 0.5, z = -0.8, the same point QelBattleWatch::BenchSlotPosition
    // gives. Change both together, or units will hop from beside their slots.
    for (int i = 0; i < 6; ++i) bench.Add(i + 0.06f, -1.3f, i + 0.94f, -0.3f, {0.47f, 0.36f, 0.26f, 1});
    AddFlat(Child(ground, "Bench", {0, 0.005f, 0}), bench.Build("BenchSlots"), 1900);

    // The board's hit area for drags.
    auto& box = ground.AddComponent<plat::BoxCollider>();
    // Centre -0.05 with height 0.1 puts the top of the box at y = 0, level with the tiles. It
    // covers x 0 to 6 and z 0 to 8, so the bench strip lies outside it.
    box.SetCenter({3, -0.05f, 4});
    box.SetSize({6, 0.1f, 8});

    // QelBuildBattleScene and FrameBoards find this child and the next one by name and place their
    // cameras from them, so a new name has to be changed there too.
    Child(ground, "CamAnchorPortrait", {3, 10.5f, -6.2f});
    Child(ground, "CamLookAtPt", {3, 0, 3.1f});
    Child(ground, "CamPosBoundary_1", {-3, 0, -4});
    Child(ground, "CamPosBoundary_2", {9, 0, 11});
}

}  // namespace

void QelRegisterBattleScene(plat::Engine& engine) {
    engine.RegisterScene(std::string(kQelBattleSceneName), &QelBuildBattleScene);
}

void QelBuildBattleScene(plat::Engine& engine) {
    plat::GameObject& root = engine.CreateObject(kGroundRoot);
    // Seats count from 1 to match the player brain ids, and every ground is built however many
    // players the match has.
    for (int seat = 1; seat <= kQelBattleGrounds; ++seat) BuildGround(root, seat);

    // Light from the front left, above.
    engine.Service<plat::RenderWorld>().SetLightDirection({0.4f, -1.0f, 0.55f});
    // The toon look of a battle where the client has not set one (the watch): the battle's
    // outline widths and the planar shadow on the plane y = 0.1 along (-0.4, 1, -0.2), sunk.
    plat::ShaderLibrary& shaders = engine.Service<plat::ShaderLibrary>();
    if (!shaders.HasGlobalVector("_LightingToon_LightDir")) shaders.SetGlobalVector("_LightingToon_LightDir", plat::Vec3{2, 1, 0}.Normalized());
    if (!shaders.HasGlobalFloat("_Outline")) shaders.SetGlobalFloat("_Outline", 0.003f);
    if (!shaders.HasGlobalFloat("_OutlineBattleShop")) shaders.SetGlobalFloat("_OutlineBattleShop", 0.0015f);
    if (!shaders.HasGlobalColor("_OutlineColor")) shaders.SetGlobalColor("_OutlineColor", {0, 0, 0, 1});
    if (!shaders.HasGlobalMatrix("_ShadowProjector")) {
        // Slides a point along d until it reaches height h: x' = x - (y - h) * d.x / d.y, and
        // likewise for z. With these numbers the point (0, 2, 0) lands on (0.76, 0.1, 0.38).
        const plat::Vec3 d{-0.4f, 1, -0.2f};
        const float h = 0.1f;
        plat::Mat4 m;
        m.At(0, 1) = -d.x / d.y;
        m.At(0, 3) = d.x * h / d.y;
        m.At(1, 1) = 0;
        m.At(1, 3) = h;
        m.At(2, 1) = -d.z / d.y;
        m.At(2, 3) = d.z * h / d.y;
        m.At(3, 3) = 0;
        shaders.SetGlobalMatrix("_ShadowProjector", m);
        // Set only together with the matrix, so a client that brought its own projector does not
        // get this sink value either.
        shaders.SetGlobalFloat("_Shadow_Sink", 1);
    }

    plat::GameObject& cameraObject = engine.CreateObject("BattleCamera");
    cameraObject.SetTag("MainCamera");
    auto& camera = cameraObject.AddComponent<plat::Camera>();
    camera.SetFieldOfView(45);
    camera.SetBackgroundColor({0.1f, 0.12f, 0.17f, 1});
    // The lookup goes by name, so the loop above must have built the grounds first. The positions
    // read from it are world positions, so this camera stands near x = 103 and not x = 3.
    plat::GameObject* first = QelBattleGround(engine, 1);
    const plat::Transform& anchor = *first->GetTransform().Find("CamAnchorPortrait");
    cameraObject.GetTransform().SetPosition(anchor.Position());
    cameraObject.GetTransform().LookAt(first->GetTransform().Find("CamLookAtPt")->Position());
}

// Gives null for an id out of range and also when the battle scene has not been built, so callers
// have to check the result even for a valid id.
plat::GameObject* QelBattleGround(plat::Engine& engine, int64_t brainId) {
    if (brainId < 1 || brainId > kQelBattleGrounds) return nullptr;
    plat::GameObject* root = engine.Find(kGroundRoot);
    if (root == nullptr) return nullptr;
    plat::Transform* ground = root->GetTransform().Find("Ground_" + std::to_string(brainId));
    return ground != nullptr ? &ground->GetGameObject() : nullptr;
}
