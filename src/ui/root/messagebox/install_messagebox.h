#pragma once
// Hands the message-box service to the lower layers that ask questions
// through boxes: registers the UI with the asset layer (AssetsLayer: the
// script downloader's retry question and waiting overlay, the bundle
// module's retry box, and the closing of both). The service has no script
// binding, so nothing is registered with the script state.
namespace ui {
void InstallMessageBoxes();
}
