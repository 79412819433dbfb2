// The battle scene's builder.
#include "client/session/BattleScene.h"

#include <string>

#include "client/effects/QelCamera.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleGround.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "scene/battle/QelBattleScene.h"

void BuildBattleScene(plat::Engine& engine) {
  QelBuildBattleScene(engine);
  if (plat::GameObject* camera = engine.Find("BattleCamera")) {
    // Wide enough for the whole board and bench in the 16:9 portrait picture.
    if (auto* cam = camera->GetComponent<plat::Camera>()) cam->SetFieldOfView(kBattleFieldOfView);
    camera->AddComponent<QelCamera>();
  }
  if (plat::GameObject* root = engine.Find("BattleGround")) {
    // Made inactive so that its list is filled before it wakes.
    root->SetActive(false);
    BattleGround& grounds = root->AddComponent<BattleGround>();
    for (int seat = 1; seat <= kQelBattleGrounds; ++seat) grounds.InstanceList.emplace_back(QelBattleGround(engine, seat));
    root->SetActive(true);
  }
  engine.CreateObject("BattleFlow").AddComponent<BattleFlow>();
}

void RegisterBattleScene(plat::Engine& engine) { engine.RegisterScene(std::string(kBattleSceneName), &BuildBattleScene); }
