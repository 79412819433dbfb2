// The battle's head-up layer: pooled widgets that stand over 3D objects every frame. A board
// widget over every unit (HP, mana and channel bars, stars and level background, a synergy icon
// row), a bench widget over every bench model (stars, stack marker, synergy row) and critical
// damage numbers that jump out of a unit and fade.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/TableSynergy.h"
#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/CardInfo.h"

namespace plat {
class Camera;
class CanvasGroup;
class Image;
class Sprite;
class Text;
class Transform;
}  // namespace plat
class QelAILibVornAgent_Unit;
class QelBrainData_Unit;

// current / maximum for a bar; a maximum of 0 or less gives an empty bar.
float BarFill(float current, float maximum);

class FloatingView : public UIView {
 public:
  enum WidgetType : std::int32_t { eBoardStatus = 0, eBenchStatus = 1, eCriticalPopup = 2 };

  // One copied widget template and the object it follows.
  class FloatingWidget {
   public:
    FloatingWidget(plat::GameObject& root, plat::Vec2 canvasSize);
    virtual ~FloatingWidget() = default;
    // Stands over the followed object (stays put once it is gone).
    virtual void Update();
    virtual void Init(plat::Transform* follow, plat::Vec3 offset, int lv, int cardId,
                      const std::vector<std::shared_ptr<plat::Sprite>>& lvBgSprites);
    // Shows the unit's synergy icons; with a target only its icon is lit, the others grey.
    virtual void ShowSynergies(const TableUnit::TableUnitData& unit, const TableSynergyData* target);

    void SetVisible(bool visible);
    void CloseSynergies();
    void CloseSynergyMomentarily();
    plat::Image* GetSynergyIcon(int idx) const;
    plat::GameObject& Root() const { return *m_goRoot; }
    bool IsShowingMomentarily() const { return isShowingMomentarily; }
    int Lv() const { return m_iLv; }
    int CardId() const { return m_CardId; }
    plat::Transform* Bound() const { return m_boundTran.Get(); }

   protected:
    friend class FloatingView;
    void initSynergy();
    plat::Ref<plat::Camera> m_Camera;  // the view's projection camera; none: the main camera
    // Where a world point lands in the view's local space.
    plat::Vec3 Project(plat::Vec3 world) const;
    // The followed object's position raised by `height` along its up direction and y scale.
    plat::Vec3 Raised(float height) const;

    plat::Ref<plat::GameObject> m_goRoot;
    plat::Ref<plat::Transform> m_boundTran;
    plat::Vec3 m_v3Offset;
    int m_iLv = 0;
    int m_CardId = 0;
    plat::Vec2 m_v2CanvasSize;
    plat::Ref<plat::GameObject> m_synergyRoot;
    plat::Ref<plat::CanvasGroup> m_synergyGroup;
    plat::Ref<plat::Image> m_synergyIcons[3];
    plat::Ref<plat::Image> m_synergyLights[3];
    bool isShowingMomentarily = false;
  };

  class BoardStatus : public FloatingWidget {
   public:
    BoardStatus(plat::GameObject& root, plat::Vec2 canvasSize);
    void Init(plat::Transform* follow, plat::Vec3 offset, int lv, int cardId,
              const std::vector<std::shared_ptr<plat::Sprite>>& lvBgSprites) override;
    void SetHp(float v);
    void SetMp(float v);
    // Shows the channel bar only while v < 1.
    void SetChannel(float v);
    void SetBarSprite(std::shared_ptr<plat::Sprite> sprite);
    // Stars instead of bars (true), or the bars (false).
    void ShowLv(bool b);
    void ShowLvStar(int lv);

    plat::Ref<plat::Image> m_imgLevelbg, m_imgHp, m_imgMp, m_imgChannel, m_imgStar2, m_imgStar3, m_imgStar1;
  };

  class BenchStatus : public FloatingWidget {
   public:
    BenchStatus(plat::GameObject& root, plat::Vec2 canvasSize);
    // Places the stars, the stack marker and the synergy row one by one; the root stays.
    void Update() override;
    void Init(plat::Transform* follow, plat::Vec3 offset, int lv, int cardId,
              const std::vector<std::shared_ptr<plat::Sprite>>& lvBgSprites) override;
    void SetStackNum(int n);
    int StackNum() const { return m_iStackNum; }
    void SwitchSynergy(bool show, const TableSynergyData* target);

    plat::Ref<plat::Transform> m_tranStacking, m_tranStar_2, m_tranStar_3, m_tranStar_1;
    int m_iStackNum = 0;
    plat::Vec3 m_v3OriPos;
    bool m_showSynergy = false;
  };

  class CriticalPopup : public FloatingWidget {
   public:
    CriticalPopup(plat::GameObject& root, plat::Vec2 canvasSize);
    // Follows the object at that height, shows the damage truncated to a whole number, jumps to
    // one of the destinations and fades; then the end call.
    void Init(plat::Transform* follow, float damage, float height, std::function<void()> onEnd);
    using FloatingWidget::Init;

    plat::Ref<plat::Transform> m_destinations;
    plat::Ref<plat::Text> m_txtPopup;
  };

  // Set in the template.
  std::vector<std::shared_ptr<plat::Sprite>> LvBgSprites;
  plat::Ref<plat::GameObject> m_GoBattleStatusTemplate, m_GoBenchStatusTemplate, m_GoCriticalPopupTemplate;
  std::shared_ptr<plat::Sprite> m_SpeALlyHpBar, m_SpeEnemyHpBar;

  void CreateUnitStatus(QelAILibVornAgent_Unit& agent, const QelBrainData_Unit& unit);
  // The same for any followed object: the unit's brain id, side and row.
  void CreateUnitStatus(plat::Transform& follow, std::int64_t brainId, bool sidePlayer, const TableUnit::TableUnitData& row);
  void HandleStatusEvt(QelDelegateCenter::Event ev, float cur, float max, std::int64_t brainId,
                       const TableSynergyData* synergy = nullptr, const TableUnit::TableUnitData* unit = nullptr,
                       int lv = 0);
  void ShowSynergyMomentarily(std::int64_t brainId, const TableUnit::TableUnitData* unit,
                              const TableSynergyData* target = nullptr);
  plat::Image* GetSynergyIcon(std::int64_t brainId, int idx) const;
  void SwitchBenchSynergies(bool show, const TableSynergyData* target);
  void CreateBenchStatus(CardInfo card, plat::Transform& model, std::int64_t idx, int stack);
  void RemoveBenchStatus(std::int64_t idx);
  void RefreshBenchNum(std::int64_t idx, int stack);
  void ShowCriticalPopup(plat::Transform& follow, float damage, float height);
  bool HandleEscape() override { return false; }
  // Stands the view on another camera than the main one (a pane of a split screen): its canvas
  // and its widgets' projection.
  void SetCamera(plat::Camera* camera);

  // What tests and the watch tool read.
  BoardStatus* BoardWidget(std::int64_t brainId) const;
  BenchStatus* BenchWidget(std::int64_t idx) const;
  const std::map<std::int64_t, BoardStatus*>& BoardWidgets() const { return m_dicBoardStatus; }
  const std::vector<CriticalPopup*>& Popups() const { return m_listPop; }
  std::size_t PooledCount(WidgetType type) const;

 protected:
  void onAwake() override;
  void onUpdate() override;

 private:
  FloatingWidget* getOrCreateWidget(WidgetType type);
  void recycleWidget(WidgetType type, FloatingWidget* widget);
  void removeBoardStatus(std::int64_t brainId);
  plat::Routine MomentaryRoutine(FloatingWidget* widget, const TableUnit::TableUnitData* unit,
                                 const TableSynergyData* target);

  std::vector<std::unique_ptr<FloatingWidget>> m_Owned;
  std::map<WidgetType, std::vector<FloatingWidget*>> m_widgetsCache;
  std::map<std::int64_t, BoardStatus*> m_dicBoardStatus;
  std::map<std::int64_t, BenchStatus*> m_dicBenchStatus;
  std::vector<CriticalPopup*> m_listPop;
  plat::Vec2 m_v2CanvasSize;
  plat::Ref<plat::Camera> m_Camera;
  int m_RoutineCount = 0;
};
