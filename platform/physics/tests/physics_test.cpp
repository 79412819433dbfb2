// Rays against known spheres, boxes and capsules, transforms applied, and the scene query.
#include <gtest/gtest.h>

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

using namespace plat;

namespace {
// Checks ray hits in two steps: single colliders asked directly, then the query over a whole
// scene. The first test sets a sphere, a box and a capsule well apart and runs a table of rays
// over them, comparing distance and normal. The second puts a box in front of a sphere on one ray,
// then takes the box out by disabling it and by layer mask, so the answer must move to the sphere,
// and at last deactivates both objects. Its steps share one engine and one hit, so their order
// matters.
struct Case {
  const char* what;
  Ray ray;
  float maxDistance;
  bool hits;
  float distance;
  Vec3 normal;
};
}  // namespace

TEST(PlatPhysics, RaysAgainstEachShape) {
  Engine engine;
  auto& sphereObj = engine.CreateObject("sphere");
  sphereObj.GetTransform().SetPosition({0, 0, 10});
  auto& sphere = sphereObj.AddComponent<SphereCollider>();
  sphere.SetRadius(1);

  auto& boxObj = engine.CreateObject("box");
  boxObj.GetTransform().SetPosition({10, 0, 0});
  boxObj.GetTransform().SetLocalScale({2, 2, 2});
  boxObj.AddComponent<BoxCollider>().SetSize({1, 1, 1});  // 2 x 2 x 2 in the world

  auto& capObj = engine.CreateObject("capsule");
  capObj.GetTransform().SetPosition({0, 0, -10});
  capObj.GetTransform().SetEulerAngles({0, 0, 90});  // lying along x
  auto& cap = capObj.AddComponent<CapsuleCollider>();
  cap.SetRadius(0.5f);
  cap.SetHeight(4);

  // Distances follow from the placement: the sphere's near side is at z = 10 - 1 = 9, the box face
  // at x = 10 - 1 = 9, and the capsule, 4 long, ends at x = -2, which is 3 away from x = -5.
  const Case cases[] = {
      {"sphere front", {{0, 0, 0}, {0, 0, 1}}, 100, true, 9, {0, 0, -1}},
      {"sphere out of reach", {{0, 0, 0}, {0, 0, 1}}, 8.5f, false, 0, {}},
      {"sphere missed", {{0, 1.5f, 0}, {0, 0, 1}}, 100, false, 0, {}},
      {"sphere from inside", {{0, 0, 10}, {1, 0, 0}}, 100, true, 0, {-1, 0, 0}},
      {"scaled box face", {{0, 0, 0}, {1, 0, 0}}, 100, true, 9, {-1, 0, 0}},
      {"scaled box edge grazes", {{0, 0.99f, 0}, {1, 0, 0}}, 100, true, 9, {-1, 0, 0}},
      {"box missed above", {{0, 1.01f, 0}, {1, 0, 0}}, 100, false, 0, {}},
      {"capsule body from above", {{1, 5, -10}, {0, -1, 0}}, 100, true, 4.5f, {0, 1, 0}},
      {"capsule end cap along its axis", {{-5, 0, -10}, {1, 0, 0}}, 100, true, 3, {-1, 0, 0}},
      {"capsule missed beyond its end", {{2.6f, 5, -10}, {0, -1, 0}}, 100, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    bool any = false;
    // The loop stops at the first collider hit, not the nearest; this works because no ray in the
    // table reaches more than one shape.
    for (Collider* col : std::vector<Collider*>{&sphere, boxObj.GetComponent<Collider>(), &cap})
      if (col->Raycast(c.ray, hit, c.maxDistance)) {
        any = true;
        break;
      }
    ASSERT_EQ(any, c.hits);
    if (!c.hits) continue;
    EXPECT_NEAR(hit.m_Distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.m_Normal.x, c.normal.x, 1e-3f);
    EXPECT_NEAR(hit.m_Normal.y, c.normal.y, 1e-3f);
    EXPECT_NEAR(hit.m_Normal.z, c.normal.z, 1e-3f);
  }
}

TEST(PlatPhysics, SceneQueryTakesNearestLiveColliderInTheMask) {
  Engine engine;
  auto& nearObj = engine.CreateObject("near");
  nearObj.GetTransform().SetPosition({0, 0, 5});
  auto& nearBox = nearObj.AddComponent<BoxCollider>();
  auto& farObj = engine.CreateObject("far");
  farObj.GetTransform().SetPosition({0, 0, 20});
  farObj.AddComponent<SphereCollider>();
  const Ray ray{{0, 0, 0}, {0, 0, 1}};

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(engine, ray, hit, 300));
  EXPECT_EQ(hit.m_Collider->GetGameObject().Name(), "near");
  EXPECT_NEAR(hit.m_Point.z, 4.5f, 1e-4f);
  EXPECT_EQ(Physics::RaycastAll(engine, ray, 300).size(), 2u);

  nearBox.SetEnabled(false);
  ASSERT_TRUE(Physics::Raycast(engine, ray, hit, 300));
  EXPECT_EQ(hit.m_Collider->GetGameObject().Name(), "far");
  // Enabled again, so that only the layer mask can rule the box out in the next step.
  nearBox.SetEnabled(true);

  nearObj.SetLayer(5);
  ASSERT_TRUE(Physics::Raycast(engine, ray, hit, 300, ~(1u << 5)));
  EXPECT_EQ(hit.m_Collider->GetGameObject().Name(), "far");

  farObj.SetActive(false);
  nearObj.SetActive(false);
  EXPECT_FALSE(Physics::Raycast(engine, ray, hit, 300));
}
