#include "net/packet_serializer.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>

#include <optional>

#include "engine/core/debug.h"
#include "lua/pb_budget.h"
#include "util/strings.h"

namespace net {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

bool CheckEnum(const FieldDescriptor* f, int value, std::string* reason) {
  if (f->enum_type()->FindValueByNumber(value)) return true;
  if (reason)
    *reason = f->full_name() + ": value " + std::to_string(value) + " is not a member of " +
              f->enum_type()->full_name();
  return false;
}

// Every element of a repeated field shares its class's descriptor and
// reflection: they are looked up once per field, not per element (each
// look-up of a generated message's metadata costs a guarded call).
bool Check(const Message& m, const Descriptor* d, const Reflection* r, std::string* reason) {
  const auto& unknown = r->GetUnknownFields(m);
  for (int i = 0; i < unknown.field_count(); ++i) {
    const int number = unknown.field(i).number();
    if (d->FindFieldByNumber(number)) {
      if (reason) *reason = d->full_name() + ": field " + std::to_string(number) + " has the wrong wire type";
      return false;
    }
  }
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
      if (f->is_repeated()) {
        for (int k = 0, n = r->FieldSize(m, f); k < n; ++k)
          if (!CheckEnum(f, r->GetRepeatedEnumValue(m, f, k), reason)) return false;
      } else if (!CheckEnum(f, r->GetEnumValue(m, f), reason)) {
        return false;
      }
    } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      if (f->is_repeated()) {
        const int n = r->FieldSize(m, f);
        if (n == 0) continue;
        const Reflection* sub = r->GetRepeatedMessage(m, f, 0).GetReflection();
        for (int k = 0; k < n; ++k)
          if (!Check(r->GetRepeatedMessage(m, f, k), f->message_type(), sub, reason)) return false;
      } else if (r->HasField(m, f)) {
        const Message& sub = r->GetMessage(m, f);
        if (!Check(sub, f->message_type(), sub.GetReflection(), reason)) return false;
      }
    }
  }
  return true;
}

bool Check(const Message& m, std::string* reason) { return Check(m, m.GetDescriptor(), m.GetReflection(), reason); }

}  // namespace

bool PacketSerializer::Validate(const Message& msg, std::string* reason) { return Check(msg, reason); }

bool PacketSerializer::SerializeTo(const Message& msg, std::vector<std::uint8_t>& out) {
  std::string reason;
  if (!Check(msg, &reason)) {
    engine::Debug::Log("Protobuf serialize error " + reason);
    return false;
  }
  const std::size_t n = msg.ByteSizeLong();
  if (n > static_cast<std::size_t>(INT32_MAX)) {
    engine::Debug::Log("Protobuf serialize error " + msg.GetDescriptor()->full_name() + ": message too large");
    return false;
  }
  out.resize(n);
  if (n > 0 && !msg.SerializeWithCachedSizesToArray(out.data())) {
    engine::Debug::Log("Protobuf serialize error " + msg.GetDescriptor()->full_name() + ": encoding failed");
    return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> PacketSerializer::Serialize(const Message& msg) {
  std::vector<std::uint8_t> out;
  if (!SerializeTo(msg, out)) return std::nullopt;
  return out;
}

namespace {

// Nested messages deeper than this are left as they are (the parser's own
// limit refuses them anyway).
constexpr int kRepairDepth = 100;

// Puts U+FFFD in place of each bad sequence of every text field of the set
// (and of the messages within it) that is not UTF-8; whether any was.
bool RepairTexts(const Descriptor* type, google::protobuf::UnknownFieldSet& fields, int depth) {
  bool repaired = false;
  for (int i = 0; i < fields.field_count(); ++i) {
    google::protobuf::UnknownField* field = fields.mutable_field(i);
    if (field->type() != google::protobuf::UnknownField::TYPE_LENGTH_DELIMITED) continue;
    const FieldDescriptor* f = type->FindFieldByNumber(field->number());
    if (!f) continue;
    std::string* bytes = field->mutable_length_delimited();
    if (f->type() == FieldDescriptor::TYPE_STRING) {
      std::string text = util::ToUtf8(util::ToUtf16(*bytes));
      if (text == *bytes) continue;
      *bytes = std::move(text);
      repaired = true;
    } else if (f->type() == FieldDescriptor::TYPE_MESSAGE && depth < kRepairDepth) {
      google::protobuf::UnknownFieldSet inner;
      if (!inner.ParseFromString(*bytes) || !RepairTexts(f->message_type(), inner, depth + 1)) continue;
      bytes->clear();
      inner.SerializeToString(bytes);
      repaired = true;
    }
  }
  return repaired;
}

// The body with its texts made UTF-8, when the parser refused it for a
// text that is not (the generated parser refuses the whole message for
// one such field); none when the body needs no such repair or is no
// sequence of fields at all.
std::optional<std::string> RepairedBody(std::span<const std::uint8_t> body, const Descriptor* type) {
  google::protobuf::UnknownFieldSet fields;
  if (!fields.ParseFromArray(body.data(), static_cast<int>(body.size()))) return std::nullopt;
  if (!RepairTexts(type, fields, 0)) return std::nullopt;
  std::string out;
  if (!fields.SerializeToString(&out)) return std::nullopt;
  return out;
}

bool ParseWhole(std::span<const std::uint8_t> body, Message& msg) {
  if (msg.ParseFromArray(body.data(), static_cast<int>(body.size()))) return true;
  // A text that is not UTF-8 (a name the server cut inside a character, or
  // written by a client that sent any bytes) would drop the whole message,
  // and with it the answer its request waits for.
  const std::optional<std::string> repaired = RepairedBody(body, msg.GetDescriptor());
  if (!repaired || !msg.ParseFromString(*repaired)) return false;
  engine::Debug::LogWarning("Protobuf deserialize warning " + msg.GetDescriptor()->full_name() +
                            ": a text that is not UTF-8 is read with U+FFFD in place of its bad bytes");
  return true;
}

bool Parse(std::span<const std::uint8_t> body, Message& msg) {
  msg.Clear();
  std::string reason;
  if (!lua::WithinDecodeBudget(msg.GetDescriptor(), body, &reason)) {
    engine::Debug::Log("Protobuf deserialize error " + reason);
    return false;
  }
  if (body.size() > static_cast<std::size_t>(INT32_MAX) || !ParseWhole(body, msg)) {
    engine::Debug::Log("Protobuf deserialize error " + msg.GetDescriptor()->full_name() +
                       ": malformed body of " + std::to_string(body.size()) + " bytes");
    msg.Clear();
    return false;
  }
  return true;
}

bool Refuse(Message& msg, const std::string& reason) {
  engine::Debug::Log("Protobuf deserialize error " + reason);
  msg.Clear();
  return false;
}

}  // namespace

bool PacketSerializer::DeserializeInto(std::span<const std::uint8_t> body, Message& msg) {
  if (!Parse(body, msg)) return false;
  std::string reason;
  if (!Check(msg, &reason)) return Refuse(msg, reason);
  return true;
}

bool PacketSerializer::DeserializeReplyInto(std::span<const std::uint8_t> body, Message& msg, std::string_view code) {
  if (!Parse(body, msg)) return false;
  const FieldDescriptor* f = msg.GetDescriptor()->FindFieldByName(std::string(code));
  const Reflection* r = msg.GetReflection();
  // An unlisted code stands aside while the rest is checked, then goes back.
  std::optional<int> unlisted;
  if (f && !f->is_repeated() && f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
    const int v = r->GetEnumValue(msg, f);
    if (!f->enum_type()->FindValueByNumber(v)) {
      unlisted = v;
      r->ClearField(&msg, f);
    }
  }
  std::string reason;
  if (!Check(msg, &reason)) return Refuse(msg, reason);
  if (unlisted) r->SetEnumValue(&msg, f, *unlisted);
  return true;
}

}  // namespace net
