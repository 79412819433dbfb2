// The desktop cursor.
#include "client/session/GameCursor.h"

#include "platform/anim/Animation.h"
#include "platform/app/Device.h"
#include "platform/assets/Asset.h"
#include "platform/input/InputState.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Graphic.h"

// The image's transform and animation are fetched before SetCursor(Default), because SetCursor
// returns early while m_CursorTransform is empty. The type starts as None, so this first Default
// is not taken for a repeat.
void GameCursor::OnStart() {
  Setup();
  if (plat::Image* image = m_CursorImage.Get()) {
    m_CursorTransform = &image->GetGameObject().GetTransform();
    m_CursorAnimation = image->GetGameObject().GetComponent<plat::Animation>();
  }
  SetCursor(eCursor::Default);
  if (plat::GameObject* indicator = m_goSkillIndicator.Get()) indicator->SetActive(false);
}

// Moves the image's parent, not the image: the image's own local position holds the hot-spot
// offset from SetCursor, which a direct move would overwrite each frame.
void GameCursor::Update() {
  plat::Transform* cursor = m_CursorTransform.Get();
  if (cursor == nullptr || cursor->Parent() == nullptr) return;
  const plat::Vec2 mouse = GetEngine().Service<plat::InputState>().MousePosition();
  cursor->Parent()->SetPosition({mouse.x, mouse.y, 0});
}

void GameCursor::Setup() { GetEngine().Service<plat::Device>().SetCursorVisible(false); }

void GameCursor::SetSkillIcon(std::shared_ptr<plat::Texture> texture) {
  if (plat::RawImage* icon = m_imgCurSkillIcon.Get()) icon->SetTexture(std::move(texture));
}

void GameCursor::SetCursor(eCursor cursor) {
  plat::Transform* transform = m_CursorTransform.Get();
  // A call made before the transform is there is dropped, not remembered: m_CursorType keeps its
  // old value.
  if (transform == nullptr || m_CursorType == cursor) return;
  m_CursorType = cursor;
  // Every shape starts from the same neutral state, so no offset, squash, animation or indicator
  // of the previous shape carries over.
  transform->SetLocalPosition({0, 0, 0});
  transform->SetLocalRotation(plat::Quat());
  transform->SetLocalScale({1, 1, 1});
  plat::Animation* animation = m_CursorAnimation.Get();
  if (animation != nullptr) animation->Stop();
  plat::Transform* parent = transform->Parent();
  if (parent != nullptr) parent->SetLocalScale({1, 1, 1});
  if (plat::GameObject* indicator = m_goSkillIndicator.Get()) indicator->SetActive(false);
  plat::Image* image = m_CursorImage.Get();
  if (image != nullptr) image->SetSprite(nullptr);
  switch (cursor) {
    case eCursor::Default:
      if (image != nullptr) image->SetSprite(m_Default);
      // The arrow's top-left corner is the hot spot.
      if (m_Default) transform->SetLocalPosition({m_Default->Size().x * 0.5f, m_Default->Size().y * -0.5f, 0});
      break;
    case eCursor::BlueCircle:
      if (image != nullptr) image->SetSprite(m_BlueCircle);
      // The squash sits on the parent, so a circle 100 high is drawn 71 high while the image's own
      // scale stays 1.
      if (parent != nullptr) parent->SetLocalScale({1, 0.71f, 1});
      if (animation != nullptr) animation->Play("BlueCircleAnim");
      break;
    case eCursor::RedCross:
      if (image != nullptr) image->SetSprite(m_RedCross);
      if (animation != nullptr) animation->Play("RedCrossAnim");
      break;
    case eCursor::SkillIndicator:
      if (plat::GameObject* indicator = m_goSkillIndicator.Get()) indicator->SetActive(true);
      break;
    case eCursor::None:
      break;
  }
  if (image == nullptr) return;
  const std::shared_ptr<plat::Sprite> sprite = image->GetSprite();
  // None and SkillIndicator leave the sprite null, as does a shape whose sprite was not assigned;
  // the image is then switched off.
  image->SetEnabled(sprite != nullptr);
  // The image takes the sprite's own size, which the Default offset relies on: a 32 by 32 arrow is
  // moved by (16, -16), half its size.
  if (sprite)
    if (plat::RectTransform* rect = image->GetGameObject().GetRectTransform()) rect->SetSizeDelta(sprite->Size());
}
