// A marker component for scene objects; it has no fields and no behaviour.
#pragma once
#include "platform/scene/Component.h"

class QelLevelEditorDummy : public plat::Component {};
