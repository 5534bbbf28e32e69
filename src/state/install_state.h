#pragma once
// Registers the state layer with the layers below it at start-up: its share
// of the message handlers', the script helpers' and the login flow's calls,
// and its script bindings. A second call changes nothing.
namespace state {

void InstallState();

}  // namespace state
