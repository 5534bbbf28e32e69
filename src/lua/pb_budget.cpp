#include "lua/pb_budget.h"

#include <google/protobuf/io/coded_stream.h>

#include <array>
#include <climits>

namespace lua {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

// A message object: a header and a slot for each declared field.
std::uint64_t MessageCost(const Descriptor* d) {
  return 48 + 8 * static_cast<std::uint64_t>(d ? d->field_count() : 0);
}

// One value of a scalar field as the decoded object stores it.
std::uint64_t ScalarCost(const FieldDescriptor* f) {
  if (!f) return 16;  // an unknown field's record
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_BOOL:
      return 1;
    case FieldDescriptor::CPPTYPE_INT32:
    case FieldDescriptor::CPPTYPE_UINT32:
    case FieldDescriptor::CPPTYPE_FLOAT:
    case FieldDescriptor::CPPTYPE_ENUM:
      return 4;
    default:
      return 8;
  }
}

// The parser refuses deeper bodies anyway (its recursion limit is 100).
constexpr std::size_t kMaxDepth = 128;

}  // namespace

std::uint64_t DecodedSize(const Descriptor* type, std::span<const std::uint8_t> body, std::uint64_t budget) {
  std::uint64_t cost = MessageCost(type);
  // The parser takes no longer body either.
  if (body.size() > static_cast<std::size_t>(INT_MAX)) return cost;
  google::protobuf::io::CodedInputStream in(body.data(), static_cast<int>(body.size()));
  in.PushLimit(static_cast<int>(body.size()));
  // The messages the walk is inside, on the stack: the type to go back to
  // and the limit to restore when one ends. A decode runs this, and it
  // allocates nothing.
  struct Outer {
    const Descriptor* type;
    google::protobuf::io::CodedInputStream::Limit limit;
  };
  std::array<Outer, kMaxDepth> open;
  std::size_t depth = 0;
  const Descriptor* current = type;  // null once an unknown group has begun
  while (cost <= budget) {
    const std::uint32_t tag = in.ReadTag();
    if (tag == 0) {
      // The end of the body or of a message inside it; else it is malformed.
      if (depth == 0 || in.BytesUntilLimit() != 0) break;
      --depth;
      in.PopLimit(open[depth].limit);
      current = open[depth].type;
      continue;
    }
    const FieldDescriptor* f = current ? current->FindFieldByNumber(static_cast<int>(tag >> 3)) : nullptr;
    switch (tag & 7) {
      case 0: {  // varint
        std::uint64_t v = 0;
        if (!in.ReadVarint64(&v)) return cost;
        cost += ScalarCost(f);
        break;
      }
      case 1:  // 64-bit
        if (!in.Skip(8)) return cost;
        cost += 8;
        break;
      case 5:  // 32-bit
        if (!in.Skip(4)) return cost;
        cost += f ? ScalarCost(f) : 16;
        break;
      case 2: {  // length-delimited
        std::uint32_t len = 0;
        if (!in.ReadVarint32(&len) || len > static_cast<std::uint32_t>(in.BytesUntilLimit())) return cost;
        const int n = static_cast<int>(len);
        if (f && f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
          cost += MessageCost(f->message_type()) + 8;
          if (depth < kMaxDepth) {
            open[depth++] = {current, in.PushLimit(n)};
            current = f->message_type();
            break;
          }
        } else if (f && f->is_repeated() && f->cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
          // A packed run: each varint ends at a byte below 0x80; fixed
          // values are 4 or 8 bytes each.
          std::uint64_t count = 0;
          const auto kind = f->type();
          if (kind == FieldDescriptor::TYPE_FIXED32 || kind == FieldDescriptor::TYPE_SFIXED32 ||
              kind == FieldDescriptor::TYPE_FLOAT) {
            count = len / 4;
          } else if (kind == FieldDescriptor::TYPE_FIXED64 || kind == FieldDescriptor::TYPE_SFIXED64 ||
                     kind == FieldDescriptor::TYPE_DOUBLE) {
            count = len / 8;
          } else {
            const std::uint8_t* run = body.data() + in.CurrentPosition();
            for (const std::uint8_t* q = run; q < run + n; ++q) count += (*q & 0x80) == 0;
          }
          cost += count * ScalarCost(f);
        } else {
          cost += 32 + len;  // a text, a byte string, or an unknown field kept as it came
        }
        in.Skip(n);
        break;
      }
      case 3:  // an unknown group's start: the rest of its message counts as unknown fields
        cost += 16;
        current = nullptr;
        break;
      case 4:  // a group's end
        break;
      default:
        return cost;
    }
  }
  return cost;
}

bool WithinDecodeBudget(const Descriptor* type, std::span<const std::uint8_t> body, std::string* reason,
                        std::uint64_t budget) {
  if (body.size() <= kUnwalkedBodySize && budget >= kDecodeBudget) return true;
  const std::uint64_t size = DecodedSize(type, body, budget);
  if (size <= budget) return true;
  if (reason)
    *reason = (type ? type->full_name() : std::string("a message")) + ": a body of " + std::to_string(body.size()) +
              " bytes would decode into more than " + std::to_string(budget >> 20) + " MiB";
  return false;
}

}  // namespace lua
