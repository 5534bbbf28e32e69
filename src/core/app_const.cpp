/*
 * Gives the four class-wide settings their storage and starting values, and builds the framework
 * path from the engine's data path.
 */
#include "core/app_const.h"

#include "engine/core/application.h"

namespace core {

bool AppConst::SceneBundleMode = true;
std::string AppConst::UserId;
int AppConst::SocketPort = 0;
std::string AppConst::SocketAddress;

std::string AppConst::FrameworkRoot() { return engine::Application::dataPath() + "/ClientFramework"; }

}  // namespace core
