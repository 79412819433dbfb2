// The unit's world-space bar: fills, crowns and badges, the late-frame facing, and the stand-in
// a unit's template carries.
#include "client/session/HpBar.h"

#include <algorithm>

#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Text.h"

namespace {

// An empty reference is skipped, so a bar may lack any of its optional parts.
void Show(const plat::Ref<plat::GameObject>& o, bool show) {
  if (plat::GameObject* g = o.Get()) g->SetActive(show);
}

plat::Transform* BarOf(const plat::Ref<plat::SpriteRenderer>& r) { return r.Get() ? &r->GetTransform() : nullptr; }

}  // namespace

// Points the copied bar's references at the copied objects, so that it does not drive the parts of
// the bar it was copied from. A new reference to a child object has to be added here too. The
// sprites are shared assets and are left as they are.
void HpBar::OnCopied(const plat::CopyMap& map) {
  SprRdBar = map.Remap(SprRdBar);
  SprBlueBar = map.Remap(SprBlueBar);
  SprChannelBar = map.Remap(SprChannelBar);
  ChannelObj = map.Remap(ChannelObj);
  TxtStar = map.Remap(TxtStar);
  TxtStarOnly = map.Remap(TxtStarOnly);
  HpLevel = map.Remap(HpLevel);
  OnlyLevel = map.Remap(OnlyLevel);
  HpCrown = map.Remap(HpCrown);
  OnlyCrown = map.Remap(OnlyCrown);
  ImgHpCrown = map.Remap(ImgHpCrown);
  ImgOnlyCrown = map.Remap(ImgOnlyCrown);
  stackIndicator = map.Remap(stackIndicator);
}

void HpBar::OnCreate() {
  cachedTransform = &GetTransform();
  // A camera that is already assigned is kept; the main camera is the fallback.
  if (!mCamera.Get())
    if (plat::Camera* main = plat::Camera::Main(GetEngine())) mCamera = &main->GetTransform();
  // The width of the health fill is measured once and used for all three fills, so it has to be
  // read before the first SetBar below, which empties the mana bar.
  if (SprRdBar.Get()) mBarWidth = SprRdBar->Size().x;
  SetBar(BarOf(SprBlueBar), 0, mBarWidth);
  if (!stackIndicator.Get()) {
    if (auto tmpl = GetEngine().Service<plat::Resources>().Load<plat::Template>(kStackIndicator)) {
      plat::GameObject& marker = plat::Instantiate(GetEngine(), *tmpl, &GetTransform());
      marker.GetTransform().SetLocalPosition({0, 0, 0});
      marker.GetTransform().SetLocalScale({1, 1, 1});
      marker.SetActive(false);
      stackIndicator = &marker;
    }
  }
}

// The resting place that LateUpdate works from. A local position set from outside later is
// overwritten at the next facing update.
void HpBar::OnStart() { initPos = GetTransform().LocalPosition(); }

void HpBar::OnEnable() { Show(ChannelObj, false); }

// Shrinks the fill about its centre and shifts it left by half the lost width, so its left edge
// stays put. With width 0.9 and value 0.25 the scale is 0.25 and x is -0.3375; the left edge is at
// -0.3375 - 0.1125 = -0.45, as for a full bar. Values outside 0 to 1 are clamped, and x is
// replaced, so a full fill rests at x = 0.
void HpBar::SetBar(plat::Transform* bar, float value, float width) {
  if (!bar) return;
  const float v = std::clamp(value, 0.0f, 1.0f);
  plat::Vec3 scale = bar->LocalScale();
  scale.x = v;
  bar->SetLocalScale(scale);
  plat::Vec3 at = bar->LocalPosition();
  at.x = (v - 1) * width * 0.5f;
  bar->SetLocalPosition(at);
}

void HpBar::SetHp(float v) { SetBar(BarOf(SprRdBar), v, mBarWidth); }

void HpBar::SetMp(float v) { SetBar(BarOf(SprBlueBar), v, mBarWidth); }

void HpBar::SetChannel(float v) {
  Show(ChannelObj, true);
  SetBar(BarOf(SprChannelBar), v, mBarWidth);
}

void HpBar::HideChannel() {
  SetBar(BarOf(SprChannelBar), 0, mBarWidth);
  Show(ChannelObj, false);
}

void HpBar::Init(bool enermy) {
  // The health fill is the one called SprRdBar for both sides; its sprite alone tells them apart.
  if (SprRdBar.Get()) SprRdBar->SetSprite(enermy ? SprRed : SprGreen);
}

void HpBar::ShowHpMp(bool show) {
  // Remembered so that a later SetStar picks the crown that fits the current view.
  isShowingHp = show;
  // The fill's parent is switched, not the fill, so the backing drawn on the parent goes with it.
  for (plat::Transform* bar : {BarOf(SprRdBar), BarOf(SprBlueBar)})
    if (bar && bar->Parent()) bar->Parent()->GetGameObject().SetActive(show);
  Show(HpLevel, show);
  Show(OnlyLevel, !show);
  if (curStar < 2) {
    Show(HpCrown, false);
    Show(OnlyCrown, false);
  } else {
    Show(HpCrown, show);
    Show(OnlyCrown, !show);
  }
}

void HpBar::SetStar(int star) {
  curStar = star;
  if (star <= 1) {
    Show(HpCrown, false);
    Show(OnlyCrown, false);
    return;
  }
  Show(HpCrown, isShowingHp);
  Show(OnlyCrown, !isShowingHp);
  // Two stars use the first crown sprite, three or more the second. If the list is too short, the
  // crown keeps the sprite it has.
  const std::size_t which = star == 2 ? 0 : 1;
  if (which < SpriteCrowns.size())
    for (const plat::Ref<plat::SpriteRenderer>& img : {ImgHpCrown, ImgOnlyCrown})
      if (img.Get()) img->SetSprite(SpriteCrowns[which]);
}

void HpBar::SetStackIndicatorAct(bool active) { Show(stackIndicator, active); }

// Turns the bar parallel to the screen and slides it towards the camera, after the frame's
// movement is done. The work is skipped while the cross product of the view offset and the
// parent's forward has hardly changed.
void HpBar::LateUpdate() {
  plat::Transform* cam = mCamera.Get();
  plat::Transform& self = GetTransform();
  if (!cam) return;
  plat::Transform* parent = self.Parent();
  const plat::Vec3 parentPos = parent ? parent->Position() : plat::Vec3{};
  const plat::Vec3 parentForward = parent ? parent->Forward() : plat::Vec3::Forward();
  const plat::Vec3 v = cam->Position() - (parentPos + initPos);
  const plat::Vec3 c = plat::Vec3::Cross(v, parentForward);
  const plat::Vec3 d = c - lastC;
  // The left side is a squared length, so kFacingThreshold is a squared distance as well. lastC is
  // updated only when the bar is refreshed, so slow drift adds up until it passes the threshold.
  if (d.x * d.x + d.y * d.y + d.z * d.z <= kFacingThreshold) return;
  lastC = c;
  // Looks along the camera's forward direction, not at the camera's position, so bars across the
  // screen stay parallel.
  self.LookAt(self.Position() + cam->Forward());
  plat::Vec3 n = v.Normalized();
  // The slide is applied to the local position, so the direction must be in the parent's space.
  // Its y is dropped, which keeps the bar at its resting height.
  if (parent) n = parent->InverseTransformDirection(n);
  self.SetLocalPosition(initPos + plat::Vec3{n.x, 0, n.z} * kSlide);
}

// ---- The stand-in a unit's template carries ----

namespace {

std::shared_ptr<plat::Sprite> Flat(plat::Resources& resources, const std::string& path, plat::Color fill, plat::Color frame) {
  // An asset already available under this path wins; otherwise the drawn one is registered there,
  // so the next request finds it.
  if (auto s = resources.Load<plat::Sprite>(path)) return s;
  constexpr int kW = 32, kH = 8;
  auto tex = std::make_shared<plat::PixelTexture>(path, kW, kH, fill);
  for (int x = 0; x < kW; ++x) {
    tex->SetPixel(x, 0, frame);
    tex->SetPixel(x, kH - 1, frame);
  }
  auto sprite = std::make_shared<plat::Sprite>(path, tex, plat::Vec2{kW, kH});
  resources.Add(path, sprite);
  return sprite;
}

// A crown of n points: a band with n spikes above it.
std::shared_ptr<plat::Sprite> Crown(plat::Resources& resources, const std::string& path, int points, plat::Color gold) {
  if (auto s = resources.Load<plat::Sprite>(path)) return s;
  constexpr int kS = 32;
  auto tex = std::make_shared<plat::PixelTexture>(path, kS, kS, plat::Color{0, 0, 0, 0});
  const plat::Color dark{gold.r * 0.55f, gold.g * 0.55f, gold.b * 0.55f, 1};
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      const bool band = y >= 4 && y < 12 && x >= 3 && x < kS - 3;
      bool spike = false;
      for (int i = 0; i < points; ++i) {
        // Spreads the spike centres from x = 5 to x = 27: two points give 5 and 27, three give 5,
        // 16 and 27. The max keeps a single point from dividing by zero.
        const float cx = 5.0f + (kS - 10.0f) * static_cast<float>(i) / static_cast<float>(std::max(1, points - 1));
        // Half the spike's width at this row: 4.5 at y = 12, 2.25 at y = 20 and 0 at y = 28, where
        // the tip ends.
        const float half = 4.5f * (1.0f - static_cast<float>(y - 12) / 16.0f);
        if (y >= 12 && y < 28 && std::abs(static_cast<float>(x) - cx) < half) spike = true;
      }
      // The band's lowest and highest rows are darker, which outlines it against the spikes.
      if (band || spike) tex->SetPixel(x, y, (y == 4 || y == 11) && band ? dark : gold);
    }
  auto sprite = std::make_shared<plat::Sprite>(path, tex, plat::Vec2{kS, kS});
  resources.Add(path, sprite);
  return sprite;
}

plat::GameObject& Child(plat::GameObject& parent, const char* name, plat::Vec3 at) {
  plat::GameObject& c = parent.GetEngine().CreateObject(name);
  c.GetTransform().SetParent(&parent.GetTransform(), false);
  c.GetTransform().SetLocalPosition(at);
  return c;
}

plat::SpriteRenderer& Sprite(plat::GameObject& o, std::shared_ptr<plat::Sprite> sprite, plat::Vec2 size) {
  auto& r = o.AddComponent<plat::SpriteRenderer>();
  r.SetSprite(std::move(sprite));
  r.SetSize(size);
  r.SetShadowCasting(plat::ShadowCastingMode::Off);
  return r;
}

}  // namespace

void HpBar::RegisterStandIns(plat::Resources& resources) {
  // A template already registered under this name is kept, and a second call does nothing.
  if (resources.Contains(kStandInTemplate)) return;
  const plat::Color frame{0.05f, 0.05f, 0.07f, 1};
  auto back = Flat(resources, "UI/Widget/HpBarBack", {0.08f, 0.08f, 0.1f, 0.85f}, frame);
  auto green = Flat(resources, "UI/Widget/HpBarGreen", {0.3f, 0.85f, 0.3f, 1}, frame);
  auto red = Flat(resources, "UI/Widget/HpBarRed", {0.9f, 0.25f, 0.2f, 1}, frame);
  auto blue = Flat(resources, "UI/Widget/HpBarBlue", {0.3f, 0.55f, 1, 1}, frame);
  auto yellow = Flat(resources, "UI/Widget/HpBarChannel", {1, 0.85f, 0.3f, 1}, frame);
  auto badge = Flat(resources, "UI/Widget/HpBarBadge", {0.75f, 0.78f, 0.85f, 1}, frame);
  auto silver = Crown(resources, "UI/Widget/Crown2", 2, {0.85f, 0.88f, 0.95f, 1});
  auto gold = Crown(resources, "UI/Widget/Crown3", 3, {1, 0.8f, 0.2f, 1});
  // Checked separately from the bar's template, so an existing marker stays while the bar is still
  // added.
  if (!resources.Contains(kStackIndicator)) {
    auto mark = Flat(resources, "UI/Widget/Double", {1, 0.6f, 0.2f, 1}, frame);
    resources.Add(kStackIndicator, std::make_shared<plat::Template>("DoubleUI", [mark](plat::GameObject& root) {
      Sprite(Child(root, "Mark", {0.55f, 0, 0}), mark, {0.16f, 0.16f});
    }));
  }
  constexpr float kWidth = 0.9f;
  // The builder runs later, after this function has returned, so it captures the sprites by value;
  // the copied pointers keep them alive.
  resources.Add(kStandInTemplate, std::make_shared<plat::Template>("HpBar", [=](plat::GameObject& root) {
    HpBar& bar = root.AddComponent<HpBar>();
    plat::GameObject& hp = Child(root, "Hp", {0, 0.05f, 0});
    Sprite(hp, back, {kWidth, 0.11f});
    // LateUpdate turns the bar's +z along the view direction, so a small negative z puts the fill
    // in front of its backing. The fills share kWidth because SetBar places them all by the width
    // of this one.
    bar.SprRdBar = &Sprite(Child(hp, "Fill", {0, 0, -0.005f}), green, {kWidth, 0.11f});
    plat::GameObject& mp = Child(root, "Mp", {0, -0.06f, 0});
    Sprite(mp, back, {kWidth, 0.06f});
    bar.SprBlueBar = &Sprite(Child(mp, "Fill", {0, 0, -0.005f}), blue, {kWidth, 0.06f});
    plat::GameObject& channel = Child(root, "Channel", {0, 0.16f, 0});
    bar.SprChannelBar = &Sprite(Child(channel, "Fill", {0, 0, -0.005f}), yellow, {kWidth, 0.05f});
    bar.ChannelObj = &channel;
    // The badge's centre is at x = -0.54 and it is 0.15 wide, so its right edge at -0.465 leaves a
    // gap of 0.015 to the bar.
    bar.HpLevel = &Child(root, "HpLevel", {-kWidth * 0.5f - 0.09f, 0.02f, -0.01f});
    Sprite(*bar.HpLevel, badge, {0.15f, 0.15f});
    bar.OnlyLevel = &Child(root, "OnlyLevel", {0, 0, -0.01f});
    Sprite(*bar.OnlyLevel, badge, {0.18f, 0.18f});
    bar.HpCrown = &Child(root, "HpCrown", {0, 0.34f, -0.01f});
    bar.ImgHpCrown = &Sprite(*bar.HpCrown, silver, {0.46f, 0.46f});
    // Lower than HpCrown, since it is shown when the bars are hidden and sits just above the
    // centred badge.
    bar.OnlyCrown = &Child(root, "OnlyCrown", {0, 0.26f, -0.01f});
    bar.ImgOnlyCrown = &Sprite(*bar.OnlyCrown, silver, {0.46f, 0.46f});
    bar.SprGreen = green;
    bar.SprRed = red;
    // The order matters to SetStar: silver for two stars, gold for three and more.
    bar.SpriteCrowns = {silver, gold};
  }));
}
