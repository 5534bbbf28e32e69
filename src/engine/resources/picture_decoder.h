#pragma once
// Pictures decoded off the frame: one worker thread reads PNG files (or
// takes their bytes) from a queue and decodes them; at the start of a later
// frame the main thread makes each texture from the decoded pixels and hands
// it to the caller. A world reset drops what is still queued or undelivered.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace engine {

class Texture2D;

class PictureDecoder {
 public:
  struct Result {
    std::shared_ptr<Texture2D> texture;  // null when the picture did not decode
    std::string error;                   // why not ("" when it did, or when the file cannot be read)
    std::thread::id decodedOn;           // the thread that decoded it
  };
  // `done` runs on the main thread at the start of a frame after this one.
  using Done = std::function<void(Result&)>;
  // The PNG file's picture as a texture named `name`.
  static void DecodeFile(std::filesystem::path file, std::string name, Done done);
  // `done` alone, with an empty result, in the same order as the pictures.
  static void Later(Done done);
  // Pictures queued or decoded and not yet handed on.
  static int pending();
};

}  // namespace engine
