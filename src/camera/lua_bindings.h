#pragma once
// The camera layer's script names: CameraModule, the follow camera's
// configurations, GenericMapSceneCtrl, LerpMoveCamera, CameraPreview,
// RTCameraCtrl, and the value types Vector2, Vector3 and Quaternion.
namespace lua {
class State;
}

namespace camera {

void BindCamera(lua::State& state);

}  // namespace camera
