#include "lua/pb_budget.h"

#include <array>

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

// Reads a varint; false past the end or past ten bytes.
bool ReadVarint(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& out) {
  out = 0;
  for (int shift = 0; shift < 70 && p < end; shift += 7) {
    const std::uint8_t b = *p++;
    out |= static_cast<std::uint64_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

struct Span {
  const Descriptor* type;  // null for the inside of an unknown group
  const std::uint8_t* p;
  const std::uint8_t* end;
};

// Fields found by number, for this walk: the entries of a repeated message
// field hold the same few fields each, so most tags look nothing up.
class FieldCache {
 public:
  const FieldDescriptor* Find(const Descriptor* d, int number) {
    if (!d) return nullptr;
    Slot& s = slots_[(reinterpret_cast<std::uintptr_t>(d) / 8 + static_cast<std::uintptr_t>(number)) % kSlots];
    if (s.type != d || s.number != number) s = {d, number, d->FindFieldByNumber(number)};
    return s.field;
  }

 private:
  struct Slot {
    const Descriptor* type = nullptr;
    int number = 0;
    const FieldDescriptor* field = nullptr;
  };
  static constexpr std::size_t kSlots = 32;
  std::array<Slot, kSlots> slots_{};
};

// The parser refuses deeper bodies anyway (its recursion limit is 100).
constexpr std::size_t kMaxDepth = 128;

}  // namespace

std::uint64_t DecodedSize(const Descriptor* type, std::span<const std::uint8_t> body, std::uint64_t budget) {
  std::uint64_t cost = MessageCost(type);
  // On the stack: a decode of every message runs this, and allocates nothing.
  std::array<Span, kMaxDepth> open;
  std::size_t depth = 0;
  FieldCache fields;
  open[depth++] = {type, body.data(), body.data() + body.size()};
  while (depth > 0 && cost <= budget) {
    Span& s = open[depth - 1];
    if (s.p >= s.end) {
      --depth;
      continue;
    }
    std::uint64_t tag = 0;
    if (!ReadVarint(s.p, s.end, tag)) break;
    const auto number = static_cast<int>(tag >> 3);
    const FieldDescriptor* f = fields.Find(s.type, number);
    switch (tag & 7) {
      case 0: {  // varint
        std::uint64_t v = 0;
        if (!ReadVarint(s.p, s.end, v)) return cost;
        cost += ScalarCost(f);
        break;
      }
      case 1:  // 64-bit
        if (s.end - s.p < 8) return cost;
        s.p += 8;
        cost += 8;
        break;
      case 5:  // 32-bit
        if (s.end - s.p < 4) return cost;
        s.p += 4;
        cost += f ? ScalarCost(f) : 16;
        break;
      case 2: {  // length-delimited
        std::uint64_t len = 0;
        if (!ReadVarint(s.p, s.end, len) || len > static_cast<std::uint64_t>(s.end - s.p)) return cost;
        const std::uint8_t* inner = s.p;
        s.p += len;
        if (f && f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
          cost += MessageCost(f->message_type()) + 8;
          if (depth < kMaxDepth) open[depth++] = {f->message_type(), inner, inner + len};
        } else if (f && f->is_repeated() && f->cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
          // A packed run: each varint ends at a byte below 0x80; fixed
          // values are 4 or 8 bytes each.
          std::uint64_t count = 0;
          const auto type = f->type();
          if (type == FieldDescriptor::TYPE_FIXED32 || type == FieldDescriptor::TYPE_SFIXED32 ||
              type == FieldDescriptor::TYPE_FLOAT)
            count = len / 4;
          else if (type == FieldDescriptor::TYPE_FIXED64 || type == FieldDescriptor::TYPE_SFIXED64 ||
                   type == FieldDescriptor::TYPE_DOUBLE)
            count = len / 8;
          else
            for (const std::uint8_t* q = inner; q < inner + len; ++q) count += (*q & 0x80) == 0;
          cost += count * ScalarCost(f);
        } else {
          cost += 32 + len;  // a text, a byte string, or an unknown field kept as it came
        }
        break;
      }
      case 3:  // an unknown group's start: its members count as unknown fields
        cost += 16;
        if (depth < kMaxDepth) {
          const std::uint8_t* rest = s.p;
          const std::uint8_t* end = s.end;
          s.p = s.end;  // the group's inside and what follows it are read as one run
          open[depth++] = {nullptr, rest, end};
        }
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
