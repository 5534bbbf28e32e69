#pragma once
// The publisher SDK's start-up: its settings (the shipped
// Resources/PublisherConfig.json, then the address and certificate of the
// server in use), its screens' component kinds and script names, and the
// SDK's object (QNSDK and its connector, kept across scene loads), which
// initialises the SDK when it starts.
#include <string>

namespace sdk {

// Reads the shipped settings of the data folder; a non-empty url or
// certificate replaces the file's. False with a reason for a broken file.
bool ApplyPublisherSettings(const std::string& dataDir, const std::string& apiBaseUrl,
                            const std::string& certificateFile, std::string* error);
// Component kinds and script names (once per world).
void InstallPublisherSdk();
// Makes the SDK's object unless it stands.
void StartPublisherSdk();
// The SDK's class-wide state back to its start (tests).
void ResetPublisherSdkForTests();

}  // namespace sdk
