// Cameras: depth order, a viewport (normalised, or in pixels), clear flags, culling mask by
// layer, perspective or orthographic projection, world-to-screen and screen-to-ray, an optional
// render texture to draw into instead of the screen, and an image effect hook that may rework
// what the camera drew. Camera space: x right, y up, z forward.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Component.h"

namespace plat {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Material;
class ShaderLibrary;

// What one camera drew this frame: its commands in the frame's draw list, for an image effect.
struct CameraImage {
  DrawList* m_List = nullptr;
  std::size_t m_First = 0, m_End = 0;  // command range
  Rect m_PixelRect;
  const ShaderLibrary* m_Shaders = nullptr;
  // Calls `fn` on every vertex colour and clear colour the camera drew.
  void ForEachColor(const std::function<void(Color&)>& fn) const;
  // Draws the camera's picture through the material: an image pass over the camera's pixel
  // rectangle with the material's values as they are now. A material whose shader is no image
  // shader (or none) leaves the picture as it is, the plain copy. A backend with shaders runs
  // the shader on the picture ("_MainTex") and its depth ("_CameraDepthTexture").
  void Blit(const std::shared_ptr<Material>& material);
};
using ImageEffect = std::function<void(CameraImage&)>;

class Camera : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Camera>(*this); }
  // The first active, enabled camera (in object order) tagged "MainCamera"; none when there is none.
  static Camera* Main(Engine& engine);
  // Every active, enabled camera, by depth (object order among equals).
  static std::vector<Camera*> AllCameras(Engine& engine);

  float Depth() const { return m_Depth; }
  void SetDepth(float d) { m_Depth = d; }
  CameraClearFlags ClearFlags() const { return m_ClearFlags; }
  void SetClearFlags(CameraClearFlags f) { m_ClearFlags = f; }
  Color BackgroundColor() const { return m_Background; }
  void SetBackgroundColor(Color c) { m_Background = c; }
  // Layers drawn: bit n for layer n. 0 draws nothing but the clear.
  std::uint32_t CullingMask() const { return m_CullingMask; }
  void SetCullingMask(std::uint32_t mask) { m_CullingMask = mask; }
  bool Draws(int layer) const { return layer >= 0 && layer < 32 && ((m_CullingMask >> layer) & 1u); }

  bool Orthographic() const { return m_Orthographic; }
  void SetOrthographic(bool on) { m_Orthographic = on; }
  float OrthographicSize() const { return m_OrthoSize; }  // half the view height in world units
  void SetOrthographicSize(float s) { m_OrthoSize = s; }
  float FieldOfView() const { return m_Fov; }  // vertical, degrees
  void SetFieldOfView(float deg) { m_Fov = deg < 1 ? 1 : (deg > 179 ? 179 : deg); }
  float NearClipPlane() const { return m_Near; }
  void SetNearClipPlane(float n) { m_Near = n; }
  float FarClipPlane() const { return m_Far; }
  void SetFarClipPlane(float f) { m_Far = f; }

  // Draws into the texture instead of the screen (none = the screen). Such cameras draw first.
  const std::shared_ptr<RenderTexture>& TargetTexture() const { return m_Target; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> target) { m_Target = std::move(target); }

  // The viewport as a fraction of the screen or target (0..1, origin bottom-left).
  Rect ViewportRect() const { return m_Viewport; }
  void SetViewportRect(Rect r) { m_Viewport = r; }
  // The viewport in pixels of the current screen (or target texture) size.
  Rect PixelRect() const;
  void SetPixelRect(Rect pixels);
  float Aspect() const;
  // The size of what it draws on: its target texture, else the screen.
  Vec2 ScreenSize() const;

  Mat4 WorldToCameraMatrix() const;
  // World point -> (pixel x, pixel y, depth along the view in world units).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;  // (0..1, 0..1, depth)
  // (pixel x, pixel y, depth) -> world point.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  // The ray from the near plane through the pixel.
  Ray ScreenPointToRay(Vec2 pixel) const;
  // View-space point -> normalised device x, y (-1..1 across the viewport).
  Vec2 ProjectView(Vec3 view) const;
  // Camera space -> clip space, consistent with ProjectView; depth -1 at the near plane, 1 at
  // the far one.
  Mat4 ProjectionMatrix() const;
  // The window depth (0 near .. 1 far) of a point at that distance along the view.
  float WindowDepth(float viewDistance) const;

  // Runs after the camera drew (its meshes and camera overlays); none = no effect.
  void SetImageEffect(ImageEffect effect) { m_Effect = std::move(effect); }
  const ImageEffect& GetImageEffect() const { return m_Effect; }
  // More image effects, one per component that adds one, run after that one in the order added;
  // the answer removes it.
  int AddImageEffect(ImageEffect effect);
  void RemoveImageEffect(int id);
  // The effects to run after the camera drew, in order.
  std::vector<ImageEffect> ImageEffects() const;
  // Whether the camera keeps a depth texture of what it drew for its image effects (the
  // software path keeps no depth and only records the wish; the OpenGL one always has it).
  bool DepthTextureMode() const { return m_DepthTexture; }
  void SetDepthTextureMode(bool on) { m_DepthTexture = on; }

 protected:
  void OnCreate() override;  // makes sure the render pass runs
  // Image effects are set by code for the original (they may refer to the original's owners);
  // the copy's own components add theirs when it wakes.
  void OnCopied(const CopyMap&) override {
    m_Effect = nullptr;
    m_Effects.clear();
  }

 private:
  float m_Depth = 0;
  CameraClearFlags m_ClearFlags = CameraClearFlags::SolidColor;
  Color m_Background{0.19f, 0.3f, 0.47f, 1};
  std::uint32_t m_CullingMask = 0xFFFFFFFFu;
  bool m_Orthographic = false;
  float m_OrthoSize = 5;
  float m_Fov = 60;
  float m_Near = 0.3f, m_Far = 1000;
  Rect m_Viewport{0, 0, 1, 1};
  std::shared_ptr<RenderTexture> m_Target;
  ImageEffect m_Effect;
  std::vector<std::pair<int, ImageEffect>> m_Effects;
  int m_NextEffect = 1;
  bool m_DepthTexture = false;
};

// The grey fade: the camera's picture through the material (a "Custom/GrayEffect" one: every
// pixel towards its luminance by its "_LuminosityAmount", 0 unchanged, 1 grey), read each frame.
ImageEffect GrayImageEffect(std::shared_ptr<Material> material);

}  // namespace plat
