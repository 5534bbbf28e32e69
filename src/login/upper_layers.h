#pragma once
// How the login layer reaches the layers above it when a session ends: the
// player records (state) and the platform SDK. Each registers its interface
// once at start-up; a layer that is not registered is skipped.
namespace login {

class IStateLayer {
 public:
  virtual ~IStateLayer() = default;
  // Tells the player record the session ended, then drops the record.
  virtual void LogoutPlayer() = 0;
};

class ISdkLayer {
 public:
  virtual ~ISdkLayer() = default;
  // Tells the SDK that the coming logout is the client's own and needs no reply.
  virtual void SetLogoutNoReply() = 0;
};

struct UpperLayers {
  IStateLayer* state = nullptr;
  ISdkLayer* sdk = nullptr;
};

// The registry (main thread); null where no layer is registered.
UpperLayers& GetUpperLayers();

}  // namespace login
