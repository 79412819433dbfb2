// The effects' and cameras' slots in the client: the render settings' start-up, the camera
// manager's destruction by a restart, and the game camera every view's canvas is set up on (the
// newest scene camera with its match value).
#pragma once

void InstallEffects();
