#pragma once
// What a Protocol Buffers body would take once decoded, counted from its
// wire form before any object is made. A body of a few bytes a member can
// decode into objects of tens of bytes a member (16 MiB of empty entries of
// a repeated message field make eight million objects), so the decoders of
// outside bodies (the session's messages, the scripts' pb.decode) ask first
// and refuse a body past the budget.
#include <google/protobuf/descriptor.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lua {

// Bytes the decoded objects of any one body may take, by the estimate below.
inline constexpr std::uint64_t kDecodeBudget = 64u << 20;

// The estimate, stopping once it passes `budget`: every message object (its
// fields' slots), every value of a scalar field at its size, every text,
// byte string and unknown field at its length plus its own record. A body
// that does not read as wire format is counted as far as it reads (the
// parser then refuses it).
std::uint64_t DecodedSize(const google::protobuf::Descriptor* type, std::span<const std::uint8_t> body,
                          std::uint64_t budget = kDecodeBudget);

// A body up to this size is not walked: at two bytes an empty entry it
// holds at most 32,768 objects, some tens of megabytes for messages of a
// hundred fields, which no shorter body exceeds. Most bodies are far below
// it, and their decode costs nothing more.
inline constexpr std::size_t kUnwalkedBodySize = 64u << 10;

// Whether the body fits the budget; the reason when it does not.
bool WithinDecodeBudget(const google::protobuf::Descriptor* type, std::span<const std::uint8_t> body,
                        std::string* reason, std::uint64_t budget = kDecodeBudget);

}  // namespace lua
