// Camera lookup, viewports, projection both ways and the grey image effect.
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/RenderWorld.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace plat {

// Turns camera settings into pixel rectangles, matrices and rays, finds an engine's live cameras,
// and applies image effects to the commands a camera recorded. Sizes flow from the target texture
// or screen through the viewport fraction to the pixel rectangle and aspect, which the projection
// methods use. ProjectView, ProjectionMatrix and ScreenToWorldPoint hold the same projection in
// different forms, so a change to one must be matched in the others. Effects work on a range of
// the shared draw list, which Blit extends.
void CameraImage::ForEachColor(const std::function<void(Color&)>& fn) const {
  if (!m_List) return;
  auto& cmds = m_List->Commands();
  for (std::size_t i = m_First; i < m_End && i < cmds.size(); ++i) {
    if (cmds[i].m_Kind == DrawCommand::Kind::Triangles)
      for (auto& v : cmds[i].m_Vertices) fn(v.m_Color);
    else
      fn(cmds[i].m_Color);
  }
}

void CameraImage::Blit(const std::shared_ptr<Material>& material) {
  if (!m_List || !material || !m_Shaders) return;
  const ImageShader* shader = m_Shaders->FindImageShader(material->Shader());
  if (!shader) return;
  PixelPass pass = (*shader)(*material);
  if (!pass) return;
  m_List->PushClip(m_PixelRect);
  m_List->Image(material->Copy(), std::move(pass));
  m_List->PopClip();
  // The range now takes in the image command, so an effect that runs next on this image covers it
  // too.
  m_End = m_List->Commands().size();
}

std::vector<Camera*> Camera::AllCameras(Engine& engine) {
  std::vector<Camera*> out;
  for (GameObject* root : engine.Roots())
    for (Camera* c : root->GetComponentsInChildren<Camera>())
      if (c->IsActiveAndEnabled()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->m_Depth < b->m_Depth; });
  return out;
}

Camera* Camera::Main(Engine& engine) {
  for (GameObject* root : engine.Roots())
    for (Camera* c : root->GetComponentsInChildren<Camera>())
      if (c->IsActiveAndEnabled() && c->GetGameObject().Tag() == "MainCamera") return c;
  return nullptr;
}

void Camera::OnCreate() { GetEngine().Service<RenderWorld>(); }

Vec2 Camera::ScreenSize() const {
  if (m_Target) return {static_cast<float>(m_Target->Width()), static_cast<float>(m_Target->Height())};
  return GetEngine().Service<RenderWorld>().ScreenSize();
}

Rect Camera::PixelRect() const {
  const Vec2 s = ScreenSize();
  return {m_Viewport.x * s.x, m_Viewport.y * s.y, m_Viewport.w * s.x, m_Viewport.h * s.y};
}

void Camera::SetPixelRect(Rect p) {
  const Vec2 s = ScreenSize();
  // Without a size no fraction can be computed, so the old viewport stays. Fractions are what is
  // stored, so the pixel rectangle follows later size changes.
  if (s.x <= 0 || s.y <= 0) return;
  m_Viewport = {p.x / s.x, p.y / s.y, p.w / s.x, p.h / s.y};
}

float Camera::Aspect() const {
  const Rect r = PixelRect();
  return r.h > 0 && r.w > 0 ? r.w / r.h : 1.0f;
}

Mat4 Camera::WorldToCameraMatrix() const {
  const Transform& t = GetTransform();
  // The scale is fixed at one so that the object's own scale does not zoom the view.
  // ScreenToWorldPoint builds the same matrix and must stay the inverse of this one.
  return Mat4::TRS(t.Position(), t.Rotation(), Vec3::One()).Inverse();
}

Vec2 Camera::ProjectView(Vec3 v) const {
  const float aspect = Aspect();
  if (m_Orthographic) return {v.x / (m_OrthoSize * aspect), v.y / m_OrthoSize};
  const float f = 1.0f / std::tan(m_Fov * kDegToRad * 0.5f);
  // Avoids a division by zero at the camera's plane. A point behind the camera keeps its negative
  // z and comes out mirrored, so callers must look at the depth.
  const float z = std::fabs(v.z) < 1e-6f ? 1e-6f : v.z;
  return {v.x * f / aspect / z, v.y * f / z};
}

Mat4 Camera::ProjectionMatrix() const {
  const float aspect = Aspect();
  const float n = m_Near, f = m_Far > m_Near + 1e-4f ? m_Far : m_Near + 1e-4f;
  Mat4 p;
  // In perspective w must be the view z alone, so this corner has to be 0; the orthographic branch
  // sets it back to 1.
  p.m[3][3] = 0;
  if (m_Orthographic) {
    p.At(0, 0) = 1.0f / (m_OrthoSize * aspect);
    p.At(1, 1) = 1.0f / m_OrthoSize;
    p.At(2, 2) = 2.0f / (f - n);
    p.At(2, 3) = -(f + n) / (f - n);
    p.At(3, 3) = 1;
    return p;
  }
  const float t = 1.0f / std::tan(m_Fov * kDegToRad * 0.5f);
  p.At(0, 0) = t / aspect;
  p.At(1, 1) = t;
  // With n = 1 and f = 3 these two terms are 2 and -3: z = 1 gives -1 / 1 = -1, z = 3 gives 3 / 3
  // = 1, and z = 2 already gives 0.5, as depth is not linear in perspective.
  p.At(2, 2) = (f + n) / (f - n);
  p.At(2, 3) = -2 * f * n / (f - n);
  p.At(3, 2) = 1;
  return p;
}

float Camera::WindowDepth(float z) const {
  const Mat4 p = ProjectionMatrix();
  const float clipZ = p.At(2, 2) * z + p.At(2, 3);
  const float w = p.At(3, 2) * z + p.At(3, 3);
  if (std::fabs(w) < 1e-6f) return 0;
  return std::clamp((clipZ / w + 1) * 0.5f, 0.0f, 1.0f);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const Vec3 v = WorldToCameraMatrix().MultiplyPoint3x4(world);
  const Vec2 ndc = ProjectView(v);
  return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec3 vp = WorldToViewportPoint(world);
  const Rect r = PixelRect();
  return {r.x + vp.x * r.w, r.y + vp.y * r.h, vp.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const Rect r = PixelRect();
  // Pixel 600 in a rectangle 800 wide from 0 gives 600 / 800 * 2 - 1 = 0.5; an empty rectangle
  // counts as its centre.
  const float nx = r.w > 0 ? (screen.x - r.x) / r.w * 2 - 1 : 0;
  const float ny = r.h > 0 ? (screen.y - r.y) / r.h * 2 - 1 : 0;
  const float aspect = Aspect();
  Vec3 view;
  if (m_Orthographic) {
    view = {nx * m_OrthoSize * aspect, ny * m_OrthoSize, screen.z};
  } else {
    const float t = std::tan(m_Fov * kDegToRad * 0.5f);
    view = {nx * t * aspect * screen.z, ny * t * screen.z, screen.z};
  }
  const Transform& tr = GetTransform();
  return Mat4::TRS(tr.Position(), tr.Rotation(), Vec3::One()).MultiplyPoint3x4(view);
}

Ray Camera::ScreenPointToRay(Vec2 pixel) const {
  // The ray starts on the near plane, so distances along it are measured from there and not from
  // the camera's position.
  const Vec3 onNear = ScreenToWorldPoint({pixel.x, pixel.y, m_Near});
  if (m_Orthographic) return {onNear, GetTransform().Forward().Normalized()};
  const Vec3 far = ScreenToWorldPoint({pixel.x, pixel.y, m_Near + 1});
  return {onNear, (far - onNear).Normalized()};
}

int Camera::AddImageEffect(ImageEffect effect) {
  m_Effects.emplace_back(m_NextEffect, std::move(effect));
  // Ids only count up, so a stale id cannot remove a later effect.
  return m_NextEffect++;
}

void Camera::RemoveImageEffect(int id) {
  std::erase_if(m_Effects, [id](const auto& e) { return e.first == id; });
}

std::vector<ImageEffect> Camera::ImageEffects() const {
  std::vector<ImageEffect> out;
  if (m_Effect) out.push_back(m_Effect);
  for (const auto& e : m_Effects)
    if (e.second) out.push_back(e.second);
  return out;
}

ImageEffect GrayImageEffect(std::shared_ptr<Material> material) {
  return [material](CameraImage& image) { image.Blit(material); };
}

}  // namespace plat
