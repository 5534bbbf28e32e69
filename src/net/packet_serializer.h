#pragma once
// Converts between message objects and packet bodies (Protocol Buffers wire
// format). Members equal to their defaults are never written; fields of
// unknown numbers are kept by the decoded object and written back last; a
// body whose enumeration member holds an unlisted value, or whose declared
// field comes with the wrong wire type, does not decode.
#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class PacketSerializer {
 public:
  // The body bytes, or none (logged "Protobuf serialize error ...") when the
  // message holds a value its class does not allow.
  static std::optional<std::vector<std::uint8_t>> Serialize(const google::protobuf::Message& msg);
  // Encodes into out (resized to the body); false, logged, on failure.
  static bool SerializeTo(const google::protobuf::Message& msg, std::vector<std::uint8_t>& out);

  // Fills msg (cleared first) from the whole body; false, logged
  // "Protobuf deserialize error ...", when the body does not decode.
  static bool DeserializeInto(std::span<const std::uint8_t> body, google::protobuf::Message& msg);

  template <class M>
  static std::unique_ptr<M> Deserialize(std::span<const std::uint8_t> body) {
    auto msg = std::make_unique<M>();
    if (!DeserializeInto(body, *msg)) return nullptr;
    return msg;
  }

  // As DeserializeInto, except that the reply's code (the top-level
  // enumeration field named code) may hold a value outside its enumeration:
  // a server newer than the client answers with codes it does not know, and
  // its handler must still see the reply. Every other rule holds.
  static bool DeserializeReplyInto(std::span<const std::uint8_t> body, google::protobuf::Message& msg,
                                   std::string_view code);
  template <class M>
  static std::unique_ptr<M> DeserializeReply(std::span<const std::uint8_t> body, std::string_view code = "errcode") {
    auto msg = std::make_unique<M>();
    if (!DeserializeReplyInto(body, *msg, code)) return nullptr;
    return msg;
  }

  // Checks the rules that the generated parser leaves open (unlisted enum
  // values, declared fields stored as unknown); the reason on failure.
  static bool Validate(const google::protobuf::Message& msg, std::string* reason);
};

}  // namespace net
