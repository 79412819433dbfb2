// The template components: labels, sounds, bars, click forwarding and feature icons.
#include "client/ui/framework/UIComponents.h"

#include "client/ui/framework/TextManager.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Text.h"
#include "scene/audio/AudioManager.h"
#include "platform/ui/Widgets.h"

// Fills interface components from game data and player actions. Labels take their text from
// TextManager when enabled, sounds go to the AudioManager, and bars and feature icons change the
// objects they refer to. UIProgressBar and FeatureHandler run ResolveFields in OnCreate before
// using those references, and their later calls skip references that are empty.
void UILTxt::OnEnable() {
  plat::Text* t = GetGameObject().GetComponent<plat::Text>();
  if (!t) t = GetGameObject().GetComponentInChildren<plat::Text>();
  mTxt = t;
  if (t) t->SetText(TextManager::Instance().GetText(TxtKey));
}

void UIPlaySound::Fire(Trigger event) const {
  if (event != trigger) return;
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(audioClip, volume, pitch);
}

void UIProgressBar::OnCreate() {
  ResolveFields(GetGameObject());
  // Cached once here; SetProgress does nothing without this transform.
  if (plat::Image* img = m_imgProgress.Get()) m_cachedProgressTransform = &img->GetTransform();
}

void UIProgressBar::SetProgress(float p) {
  if (!m_imgProgress) return;
  plat::Transform* t = m_cachedProgressTransform.Get();
  if (!t) return;
  plat::Vec3 s = t->LocalScale();
  // Only the x scale changes, so 0.5 draws the bar at half its width. The value is not limited to
  // 0..1.
  s.x = p;
  t->SetLocalScale(s);
}

void FeatureHandler::OnCreate() {
  ResolveFields(GetGameObject());
  // The listener captures this component's address, so it is valid only while the component lives.
  if (plat::Button* b = BtnFeature.Get()) b->m_OnClick.AddListener([this] { OnClickIcon(); });
}

// The first tier's parent stands for the whole group, so one call shows or hides the pips
// together.
void FeatureHandler::ShowTierParent(bool show) {
  if (Tiers.empty() || !Tiers[0]) return;
  if (plat::Transform* parent = Tiers[0]->GetTransform().Parent()) parent->GetGameObject().SetActive(show);
}

void FeatureHandler::SetFeature(eUnitSpec id) {
  if (plat::RawImage* icon = RImgIcon.Get()) {
    const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(id);
    // An id without a table row clears the icon, so the previous feature's picture does not stay.
    icon->SetTexture(row ? GetEngine().Service<plat::Resources>().Load<plat::Texture>("Icon/Card/" + row->Ref().m_Icon)
                         : nullptr);
  }
  if (ImgCD) ImgCD->GetGameObject().SetActive(false);
  if (TxtCD) TxtCD->GetGameObject().SetActive(false);
  ShowTierParent(false);
  if (TxtTierPrg) TxtTierPrg->GetGameObject().SetActive(false);
}

void FeatureHandler::SetSkill(eSkillId, int skillLv, const QelBrainData_Unit* unit) {
  if (RImgIcon) RImgIcon->SetTexture(nullptr);
  if (ImgCD) ImgCD->GetGameObject().SetActive(unit != nullptr);
  if (TxtCD) TxtCD->GetGameObject().SetActive(unit != nullptr);
  ShowTierParent(true);
  SetTiers(skillLv);
  if (TxtTierPrg) TxtTierPrg->GetGameObject().SetActive(false);
}

void FeatureHandler::SetTiers(int num) {
  // The first num pips are on: 2 of 3 gives on, on, off. Comparing as int makes a negative num
  // turn them all off.
  for (std::size_t i = 0; i < Tiers.size(); ++i)
    if (plat::GameObject* pip = Tiers[i].Get()) pip->SetActive(static_cast<int>(i) < num);
}
