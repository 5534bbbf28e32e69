// The frame read path: bytes as they arrive from the game server, through
// the receiving codec (keystream, frame word, inflation), the packet head and
// every registered message handler, as the session front runs them, into
// the player and guild records.
#include <exception>
#include <vector>

#include "fuzz_target.h"
#include "net/frame_codec.h"
#include "net/message_manager.h"
#include "net/net_config.h"
#include "net/packet.h"
#include "net/packet_handler.h"
#include "net/upper_layers.h"
#include "state/net_layer.h"
#include "state/player.h"

ZQ_FUZZ_TARGET(frame) {
  static const bool handlers = [] {
    net::MessageManager::Instance().OnStart();
    return true;
  }();
  (void)handlers;
  // The player and guild records take what the handlers decode, each input
  // from records as at a new login.
  net::GetUpperLayers().state = &state::NetLayer();
  state::Player::Self().Init();
  // The first byte chooses the session's settings: compression and key.
  // With a key, the rest is taken as the frames in clear and enciphered by
  // a sender with the same key first, so that the fuzzer reaches what lies
  // behind the cipher; bit 2 then flips one byte after enciphering (a frame
  // damaged on the way or a keystream out of step).
  if (size == 0) return 0;
  net::FrameCodec codec((data[0] & 1) != 0);
  std::vector<std::uint8_t> stream(data, data + size);
  if (data[0] & 2) {
    const net::NetConfig::SessionKey key{0x3A, 0x7F, 0x1C, 0x9E, 0x5B, 0x2D, 0x80, 0x46};
    codec.SetKey(key);
    net::FrameCodec sender(false);
    sender.SetKey(key);
    sender.EncryptRaw(std::span<std::uint8_t>(stream).subspan(1));
    if ((data[0] & 4) && size > 2) stream[1 + data[size - 1] % (size - 1)] ^= 0x5a;
  }
  data = stream.data();
  std::size_t at = 1;
  std::vector<std::uint8_t> body, packet;
  while (size - at >= 4) {
    std::uint8_t word[4] = {data[at], data[at + 1], data[at + 2], data[at + 3]};
    at += 4;
    const net::FrameCodec::Word w = codec.ReadWord(word);
    if (size - at < w.length) break;  // the rest of the frame never came
    body.assign(data + at, data + at + w.length);
    at += w.length;
    packet.clear();
    if (!codec.Unpack(w, body, packet, nullptr)) continue;
    // The session front's own catch: a packet that throws is logged and the
    // ones behind it wait for the next frame.
    try {
      net::PacketHead head;
      head.ParseFromArray(packet);
      net::PacketHandlerFactory::Process(
          head._id, std::span<const std::uint8_t>(packet).subspan(net::PacketHead::Length));
    } catch (const std::exception&) {
    }
  }
  return 0;
}
