// The desktop cursor: an image that follows the mouse in a screen canvas and changes shape
// (the default arrow with its hot spot at the top-left corner, a flattened blue circle, a red
// cross, or the skill indicator). Acts only where a scene carries it; the touch battle does not.
#pragma once
#include <memory>

#include "platform/core/Ref.h"
#include "scene/bridge/TarnSingleton.h"

namespace plat {
class Animation;
class GameObject;
class Image;
class RawImage;
class Sprite;
class Texture;
class Transform;
}  // namespace plat

class GameCursor : public TarnSingleton<GameCursor> {
 public:
  enum class eCursor { None = 0, Default = 1, BlueCircle = 2, RedCross = 3, SkillIndicator = 4 };

  std::shared_ptr<plat::Sprite> m_Default;
  std::shared_ptr<plat::Sprite> m_BlueCircle;
  std::shared_ptr<plat::Sprite> m_RedCross;
  plat::Ref<plat::Image> m_CursorImage;
  // The image's transform and legacy animation, taken from the image when the cursor starts.
  plat::Ref<plat::Transform> m_CursorTransform;
  plat::Ref<plat::Animation> m_CursorAnimation;
  plat::Ref<plat::GameObject> m_goSkillIndicator;
  plat::Ref<plat::RawImage> m_imgCurSkillIcon;

  eCursor CursorType() const { return m_CursorType; }
  // Nothing before the cursor has its transform, or when the shape is already `cursor`.
  void SetCursor(eCursor cursor);
  // Hides the system cursor.
  void Setup();
  void SetSkillIcon(std::shared_ptr<plat::Texture> texture);

 protected:
  void OnStart() override;
  void Update() override;

 private:
  eCursor m_CursorType = eCursor::None;
};
