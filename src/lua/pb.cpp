// The "pb" script module over libprotobuf descriptors and dynamic messages.
//
//   pb.load(bytes)             add a serialized FileDescriptorSet; true, or nil + error
//   pb.loadstring(text[, name]) add one .proto text; true, or nil + error
//   pb.addpath(dir)            folder searched by pb.loadfile (and imports)
//   pb.loadfile(file)          add a .proto file (with its imports); true, or nil + error
//   pb.encode(type, table)     bytes; raises on an unknown type or a field of the wrong kind
//   pb.decode(type, bytes)     table, or nil + error for malformed bytes
//   pb.type(type)              the full name when the type is known, else nil
//   pb.option(name)            "enum_as_name" (default) or "enum_as_value" for decoding
//
// Tables: fields by name; repeated fields as arrays; map fields as tables;
// nested messages as tables; enums accept numbers or names; a number an
// integer field cannot hold (past the range of its bits, infinite, not a
// number) raises, as a value of the wrong kind does; 64-bit integers
// accept numbers, boxed integers or decimal strings and decode as numbers
// within +-2^53, boxed integers beyond. Decoding fills unset scalar fields
// with their defaults and repeated fields with empty arrays; unset message
// fields stay nil. Unknown table keys are ignored when encoding.
#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "lua/modules.h"
#include "lua/pb_budget.h"
#include "lua/stack.h"

namespace lua {

namespace gp = google::protobuf;

namespace {

struct ErrorText : gp::DescriptorPool::ErrorCollector, gp::compiler::MultiFileErrorCollector,
                   gp::io::ErrorCollector {
  std::string text;
  void AddError(const std::string& file, const std::string& element, const gp::Message*, ErrorLocation,
                const std::string& message) override {
    Append(file + ": " + element + ": " + message);
  }
  void AddError(const std::string& file, int line, int column, const std::string& message) override {
    Append(file + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message);
  }
  void AddError(int line, int column, const std::string& message) override {
    Append(std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message);
  }
  void Append(const std::string& s) {
    if (!text.empty()) text += "; ";
    text += s;
  }
};

struct Context {
  gp::DescriptorPool pool;
  gp::DynamicMessageFactory factory{&pool};
  gp::compiler::DiskSourceTree tree;
  std::vector<std::string> paths;
  bool enum_as_name = true;
};

const char kContextKey = 0;

Context* Ctx(lua_State* L) {
  return *static_cast<Context**>(lua_touserdata(L, lua_upvalueindex(1)));
}

int ContextGc(lua_State* L) {
  auto** c = static_cast<Context**>(lua_touserdata(L, 1));
  delete *c;
  *c = nullptr;
  return 0;
}

// Adds a file (after its dependencies) to the pool.
bool AddFile(Context* c, const gp::FileDescriptorProto& f, std::string* err) {
  if (c->pool.FindFileByName(f.name())) return true;
  ErrorText e;
  if (!c->pool.BuildFileCollectingErrors(f, &e)) {
    *err = e.text.empty() ? "cannot build " + f.name() : e.text;
    return false;
  }
  return true;
}

bool AddFileSet(Context* c, const gp::FileDescriptorSet& set, std::string* err) {
  // Files may come in any order: add those whose dependencies are present,
  // until nothing moves.
  std::vector<const gp::FileDescriptorProto*> left;
  for (const auto& f : set.file()) left.push_back(&f);
  while (!left.empty()) {
    std::vector<const gp::FileDescriptorProto*> next;
    for (const auto* f : left) {
      bool ready = true;
      for (const auto& d : f->dependency()) {
        if (!c->pool.FindFileByName(d)) {
          bool in_set = false;
          for (const auto* g : left)
            if (g->name() == d) in_set = true;
          if (in_set) ready = false;
        }
      }
      if (ready) {
        if (!AddFile(c, *f, err)) return false;
      } else {
        next.push_back(f);
      }
    }
    if (next.size() == left.size()) {
      *err = "circular imports in descriptor set";
      return false;
    }
    left.swap(next);
  }
  return true;
}

void CopyWithDeps(const gp::FileDescriptor* fd, Context* c, std::string* err, bool* ok) {
  if (!*ok || c->pool.FindFileByName(fd->name())) return;
  for (int i = 0; i < fd->dependency_count(); ++i) CopyWithDeps(fd->dependency(i), c, err, ok);
  gp::FileDescriptorProto p;
  fd->CopyTo(&p);
  if (!AddFile(c, p, err)) *ok = false;
}

// ---- encode -----------------------------------------------------------------------

std::string TypeName(lua_State* L, int idx) { return luaL_typename(L, idx); }

bool SetField(lua_State* L, int idx, gp::Message* m, const gp::FieldDescriptor* f, bool add,
              std::string* err, int depth);

// Messages nest at most as deep as a reader of them takes (libprotobuf's
// default limit): a deeper table, or one that holds itself, is refused
// instead of being walked until the native stack runs out.
constexpr int kMaxNesting = 100;

// `depth`: how many messages hold this one.
bool FillMessage(lua_State* L, int idx, gp::Message* m, std::string* err, int depth) {
  if (depth > kMaxNesting) {
    *err = m->GetDescriptor()->full_name() + ": messages nested deeper than " + std::to_string(kMaxNesting) +
           " (a table that holds itself?)";
    return false;
  }
  if (!lua_istable(L, idx)) {
    *err = m->GetDescriptor()->full_name() + ": table expected, got " + TypeName(L, idx);
    return false;
  }
  const gp::Descriptor* d = m->GetDescriptor();
  const gp::Reflection* r = m->GetReflection();
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    const int v = lua_gettop(L);
    if (lua_type(L, -2) == LUA_TSTRING) {
      const gp::FieldDescriptor* f = d->FindFieldByName(lua_tostring(L, -2));
      if (f && f->is_map()) {
        if (!lua_istable(L, v)) {
          *err = f->full_name() + ": table expected, got " + TypeName(L, v);
          lua_pop(L, 2);
          return false;
        }
        const gp::FieldDescriptor* kf = f->message_type()->map_key();
        const gp::FieldDescriptor* vf = f->message_type()->map_value();
        lua_pushnil(L);
        while (lua_next(L, v)) {
          gp::Message* entry = r->AddMessage(m, f);
          if (!SetField(L, lua_gettop(L) - 1, entry, kf, false, err, depth + 1) ||
              !SetField(L, lua_gettop(L), entry, vf, false, err, depth + 1)) {
            lua_pop(L, 4);
            return false;
          }
          lua_pop(L, 1);
        }
      } else if (f && f->is_repeated()) {
        if (!lua_istable(L, v)) {
          *err = f->full_name() + ": array expected, got " + TypeName(L, v);
          lua_pop(L, 2);
          return false;
        }
        const int n = static_cast<int>(lua_objlen(L, v));
        for (int i = 1; i <= n; ++i) {
          lua_rawgeti(L, v, i);
          const bool ok = SetField(L, lua_gettop(L), m, f, true, err, depth);
          lua_pop(L, 1);
          if (!ok) {
            lua_pop(L, 2);
            return false;
          }
        }
      } else if (f) {
        if (!SetField(L, v, m, f, false, err, depth)) {
          lua_pop(L, 2);
          return false;
        }
      }
    }
    lua_pop(L, 1);
  }
  return true;
}

// Whether a script number has a value in an integer field of `bits` bits:
// finite, and within the range its bit patterns cover, signed or unsigned
// (-1 in an unsigned field is all ones, 2^31 in a 32-bit signed one is its
// lowest value, as they always were); fractions go toward zero. A signed
// 64-bit field ends at 2^63: a number past it has no bit pattern there.
bool FitsIntegerField(double d, int bits, bool is_unsigned) {
  const double low = -std::ldexp(1.0, bits - 1);
  const double high = std::ldexp(1.0, bits == 64 && !is_unsigned ? 63 : bits);
  return std::trunc(d) >= low && d < high;
}

// A whole number a script gave as a text or a boxed integer, by sign and
// size, so that the field it goes to can refuse one past its range as it
// refuses a number past it, never wrapping it into another value.
struct WholeNumber {
  bool negative = false;
  bool past_64_bits = false;
  std::uint64_t magnitude = 0;
  std::string shown;  // as an error names it
  std::uint64_t Bits() const { return negative ? 0 - magnitude : magnitude; }
};

// A decimal text (blanks before it, a sign, digits) or a boxed integer.
bool ReadWholeNumber(lua_State* L, int idx, WholeNumber* out) {
  const int t = lua_type(L, idx);
  if (t == kCData) {
    const int kind = BoxedInt64Kind(L, idx);
    if (!kind) return false;
    const std::uint64_t raw = ReadBoxedInt64(L, idx);
    out->negative = kind == 1 && static_cast<std::int64_t>(raw) < 0;
    out->magnitude = out->negative ? 0 - raw : raw;
    out->shown = (out->negative ? "-" : "") + std::to_string(out->magnitude);
    return true;
  }
  if (t != LUA_TSTRING) return false;
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);
  const char* const stop = s + n;
  while (s != stop && std::isspace(static_cast<unsigned char>(*s))) ++s;
  out->shown.assign(s, stop);
  out->negative = s != stop && *s == '-';
  if (s != stop && (*s == '-' || *s == '+')) ++s;
  if (s == stop || *s < '0' || *s > '9') return false;
  char* end = nullptr;
  errno = 0;
  out->magnitude = std::strtoull(s, &end, 10);
  // A size past 64 bits is out of every field's range, not another text.
  out->past_64_bits = errno == ERANGE;
  return end == stop;
}

// The range a number has in such a field (FitsIntegerField above): from
// -2^(bits-1) to below 2^bits, a signed 64-bit field to below 2^63.
bool FitsIntegerField(const WholeNumber& v, int bits, bool is_unsigned) {
  if (v.past_64_bits) return false;
  if (v.negative) return v.magnitude <= std::uint64_t{1} << (bits - 1);
  if (bits == 64) return is_unsigned || v.magnitude < std::uint64_t{1} << 63;
  return v.magnitude < std::uint64_t{1} << bits;
}

bool SetField(lua_State* L, int idx, gp::Message* m, const gp::FieldDescriptor* f, bool add,
              std::string* err, int depth) {
  const gp::Reflection* r = m->GetReflection();
  auto bad = [&](const char* want) {
    *err = f->full_name() + ": " + want + " expected, got " + TypeName(L, idx);
    return false;
  };
  auto OutOfRange = [&](const char* bits, std::string number = {}) {
    if (number.empty()) {
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", lua_tonumber(L, idx));
      number = text;
    }
    *err = f->full_name() + ": the number " + number + " does not fit a " + bits + "-bit field";
    return false;
  };
  using CT = gp::FieldDescriptor::CppType;
  switch (f->cpp_type()) {
    case CT::CPPTYPE_INT32:
    case CT::CPPTYPE_INT64:
    case CT::CPPTYPE_UINT32:
    case CT::CPPTYPE_UINT64: {
      const bool u = f->cpp_type() == CT::CPPTYPE_UINT32 || f->cpp_type() == CT::CPPTYPE_UINT64;
      const bool wide = f->cpp_type() == CT::CPPTYPE_INT64 || f->cpp_type() == CT::CPPTYPE_UINT64;
      // A number the field cannot hold (past its range, infinite, not a
      // number) is refused, never wrapped into another value; a text or a
      // boxed integer is held to the same range.
      std::uint64_t bits = 0;
      if (lua_type(L, idx) == LUA_TNUMBER) {
        if (!FitsIntegerField(lua_tonumber(L, idx), wide ? 64 : 32, u)) return OutOfRange(wide ? "64" : "32");
        bits = u ? ToUInt64(L, idx) : static_cast<std::uint64_t>(ToInt64(L, idx));
      } else {
        WholeNumber whole;
        if (!ReadWholeNumber(L, idx, &whole)) return bad("integer");
        if (!FitsIntegerField(whole, wide ? 64 : 32, u)) return OutOfRange(wide ? "64" : "32", whole.shown);
        bits = whole.Bits();
      }
      switch (f->cpp_type()) {
        case CT::CPPTYPE_INT32: {
          const auto v = static_cast<std::int32_t>(static_cast<std::int64_t>(bits));
          add ? r->AddInt32(m, f, v) : r->SetInt32(m, f, v);
          break;
        }
        case CT::CPPTYPE_INT64: {
          const auto v = static_cast<std::int64_t>(bits);
          add ? r->AddInt64(m, f, v) : r->SetInt64(m, f, v);
          break;
        }
        case CT::CPPTYPE_UINT32: {
          const auto v = static_cast<std::uint32_t>(bits);
          add ? r->AddUInt32(m, f, v) : r->SetUInt32(m, f, v);
          break;
        }
        default:
          add ? r->AddUInt64(m, f, bits) : r->SetUInt64(m, f, bits);
      }
      return true;
    }
    case CT::CPPTYPE_DOUBLE:
    case CT::CPPTYPE_FLOAT: {
      if (lua_type(L, idx) != LUA_TNUMBER) return bad("number");
      const double d = lua_tonumber(L, idx);
      if (f->cpp_type() == CT::CPPTYPE_DOUBLE) {
        add ? r->AddDouble(m, f, d) : r->SetDouble(m, f, d);
        return true;
      }
      // A number past a float's reach is refused, as one past an integer
      // field's is, never sent as an endless one; one that rounds to the
      // float's limit is that limit. Endless numbers and no number are a
      // float's own.
      constexpr float kMax = std::numeric_limits<float>::max();
      constexpr double kRoundsPast = 0x1.ffffffp127;  // the limit and half its last step
      float v = 0;
      if ((d <= kMax && d >= -kMax) || std::isinf(d) || d != d) v = static_cast<float>(d);
      else if (std::fabs(d) < kRoundsPast) v = d < 0 ? -kMax : kMax;
      else return OutOfRange("32");
      add ? r->AddFloat(m, f, v) : r->SetFloat(m, f, v);
      return true;
    }
    case CT::CPPTYPE_BOOL: {
      if (lua_type(L, idx) != LUA_TBOOLEAN) return bad("boolean");
      const bool b = lua_toboolean(L, idx) != 0;
      add ? r->AddBool(m, f, b) : r->SetBool(m, f, b);
      return true;
    }
    case CT::CPPTYPE_STRING: {
      const int t = lua_type(L, idx);
      if (t != LUA_TSTRING && t != LUA_TNUMBER) return bad("string");
      // A number is turned into text on a copy: the slot may be the key of
      // a table walk (a map's), which must stay the number it was.
      if (t == LUA_TNUMBER) lua_pushvalue(L, idx);
      size_t n = 0;
      const char* s = lua_tolstring(L, t == LUA_TNUMBER ? -1 : idx, &n);
      std::string v(s, n);
      if (t == LUA_TNUMBER) lua_pop(L, 1);
      add ? r->AddString(m, f, std::move(v)) : r->SetString(m, f, std::move(v));
      return true;
    }
    case CT::CPPTYPE_ENUM: {
      const gp::EnumDescriptor* e = f->enum_type();
      int value = 0;
      if (lua_type(L, idx) == LUA_TSTRING) {
        const gp::EnumValueDescriptor* ev = e->FindValueByName(lua_tostring(L, idx));
        if (!ev) {
          *err = f->full_name() + ": unknown value '" + lua_tostring(L, idx) + "' of " + e->full_name();
          return false;
        }
        value = ev->number();
      } else if (lua_type(L, idx) == LUA_TNUMBER) {
        const double d = lua_tonumber(L, idx);
        if (!(d > INT32_MIN - 1.0 && d < INT32_MAX + 1.0)) return OutOfRange("32");
        value = static_cast<int>(d);
      } else {
        return bad("enum name or number");
      }
      add ? r->AddEnumValue(m, f, value) : r->SetEnumValue(m, f, value);
      return true;
    }
    case CT::CPPTYPE_MESSAGE: {
      gp::Message* sub = add ? r->AddMessage(m, f) : r->MutableMessage(m, f);
      return FillMessage(L, idx, sub, err, depth + 1);
    }
  }
  return bad("value");
}

// ---- decode -----------------------------------------------------------------------

void PushMessage(lua_State* L, const gp::Message& m, const Context* c);

void PushValue(lua_State* L, const gp::Message& m, const gp::FieldDescriptor* f, int i, const Context* c) {
  const gp::Reflection* r = m.GetReflection();
  const bool rep = i >= 0;
  using CT = gp::FieldDescriptor::CppType;
  switch (f->cpp_type()) {
    case CT::CPPTYPE_INT32: lua_pushnumber(L, rep ? r->GetRepeatedInt32(m, f, i) : r->GetInt32(m, f)); break;
    case CT::CPPTYPE_UINT32: lua_pushnumber(L, rep ? r->GetRepeatedUInt32(m, f, i) : r->GetUInt32(m, f)); break;
    case CT::CPPTYPE_INT64: Convert<std::int64_t>::Push(L, rep ? r->GetRepeatedInt64(m, f, i) : r->GetInt64(m, f)); break;
    case CT::CPPTYPE_UINT64:
      Convert<std::uint64_t>::Push(L, rep ? r->GetRepeatedUInt64(m, f, i) : r->GetUInt64(m, f));
      break;
    case CT::CPPTYPE_DOUBLE: lua_pushnumber(L, rep ? r->GetRepeatedDouble(m, f, i) : r->GetDouble(m, f)); break;
    case CT::CPPTYPE_FLOAT: lua_pushnumber(L, rep ? r->GetRepeatedFloat(m, f, i) : r->GetFloat(m, f)); break;
    case CT::CPPTYPE_BOOL: lua_pushboolean(L, rep ? r->GetRepeatedBool(m, f, i) : r->GetBool(m, f)); break;
    case CT::CPPTYPE_STRING: {
      std::string scratch;
      const std::string& s = rep ? r->GetRepeatedStringReference(m, f, i, &scratch) : r->GetStringReference(m, f, &scratch);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case CT::CPPTYPE_ENUM: {
      const int v = rep ? r->GetRepeatedEnumValue(m, f, i) : r->GetEnumValue(m, f);
      const gp::EnumValueDescriptor* ev = f->enum_type()->FindValueByNumber(v);
      if (c->enum_as_name && ev) lua_pushstring(L, ev->name().c_str());
      else lua_pushnumber(L, v);
      break;
    }
    case CT::CPPTYPE_MESSAGE:
      PushMessage(L, rep ? r->GetRepeatedMessage(m, f, i) : r->GetMessage(m, f), c);
      break;
  }
}

void PushMessage(lua_State* L, const gp::Message& m, const Context* c) {
  const gp::Descriptor* d = m.GetDescriptor();
  const gp::Reflection* r = m.GetReflection();
  lua_createtable(L, 0, d->field_count());
  for (int k = 0; k < d->field_count(); ++k) {
    const gp::FieldDescriptor* f = d->field(k);
    if (f->is_map()) {
      lua_newtable(L);
      const int n = r->FieldSize(m, f);
      for (int i = 0; i < n; ++i) {
        const gp::Message& entry = r->GetRepeatedMessage(m, f, i);
        PushValue(L, entry, f->message_type()->map_key(), -1, c);
        PushValue(L, entry, f->message_type()->map_value(), -1, c);
        lua_rawset(L, -3);
      }
    } else if (f->is_repeated()) {
      const int n = r->FieldSize(m, f);
      lua_createtable(L, n, 0);
      for (int i = 0; i < n; ++i) {
        PushValue(L, m, f, i, c);
        lua_rawseti(L, -2, i + 1);
      }
    } else if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) {
      if (!r->HasField(m, f)) continue;
      PushValue(L, m, f, -1, c);
    } else {
      if (f->containing_oneof() && !r->HasField(m, f)) continue;
      PushValue(L, m, f, -1, c);  // unset scalars read as their defaults
    }
    lua_setfield(L, -2, f->name().c_str());
  }
}

// ---- module functions -----------------------------------------------------------

int PushFail(lua_State* L, const std::string& err) {
  lua_pushnil(L);
  lua_pushlstring(L, err.data(), err.size());
  return 2;
}

int PbLoad(lua_State* L) {
  size_t n = 0;
  const char* s = luaL_checklstring(L, 1, &n);
  Context* c = Ctx(L);
  std::string err;
  {
    gp::FileDescriptorSet set;
    if (!set.ParseFromArray(s, static_cast<int>(n))) {
      err = "pb.load: malformed descriptor set";
    } else if (!AddFileSet(c, set, &err)) {
      err = "pb.load: " + err;
    }
  }
  if (!err.empty()) return PushFail(L, err);
  lua_pushboolean(L, 1);
  return 1;
}

int PbLoadString(lua_State* L) {
  size_t n = 0;
  const char* s = luaL_checklstring(L, 1, &n);
  const char* name = luaL_optstring(L, 2, nullptr);
  Context* c = Ctx(L);
  std::string err;
  {
    gp::io::ArrayInputStream in(s, static_cast<int>(n));
    ErrorText e;
    gp::io::Tokenizer tok(&in, &e);
    gp::compiler::Parser parser;
    parser.RecordErrorsTo(&e);
    gp::FileDescriptorProto proto;
    if (!parser.Parse(&tok, &proto)) {
      err = "pb.loadstring: " + e.text;
    } else {
      if (name) proto.set_name(name);
      else proto.set_name("<string:" + std::to_string(std::hash<std::string_view>{}(std::string_view(s, n))) + ">");
      if (!AddFile(c, proto, &err)) err = "pb.loadstring: " + err;
    }
  }
  if (!err.empty()) return PushFail(L, err);
  lua_pushboolean(L, 1);
  return 1;
}

int PbAddPath(lua_State* L) {
  Context* c = Ctx(L);
  const char* dir = luaL_checkstring(L, 1);
  try {
    c->tree.MapPath("", dir);
    c->paths.push_back(dir);
  } catch (...) {
  }
  return 0;
}

int PbLoadFile(lua_State* L) {
  const char* file = luaL_checkstring(L, 1);
  Context* c = Ctx(L);
  std::string err;
  {
    ErrorText e;
    gp::compiler::Importer importer(&c->tree, &e);
    const gp::FileDescriptor* fd = importer.Import(file);
    if (!fd) {
      err = "pb.loadfile: " + (e.text.empty() ? std::string("cannot import ") + file : e.text);
    } else {
      bool ok = true;
      CopyWithDeps(fd, c, &err, &ok);
      if (!ok) err = "pb.loadfile: " + err;
    }
  }
  if (!err.empty()) return PushFail(L, err);
  lua_pushboolean(L, 1);
  return 1;
}

const gp::Descriptor* FindType(Context* c, const char* name) {
  if (name && name[0] == '.') ++name;
  return c->pool.FindMessageTypeByName(name ? name : "");
}

// Leaves the bytes or an error message on the stack; no native object
// outlives it, so the caller may raise.
bool EncodeImpl(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  Context* c = Ctx(L);
  std::string err;
  std::string out;
  if (const gp::Descriptor* d = FindType(c, name)) {
    std::unique_ptr<gp::Message> m(c->factory.GetPrototype(d)->New());
    if (FillMessage(L, 2, m.get(), &err, 0)) {
      if (!m->SerializeToString(&out)) err = "cannot serialize " + d->full_name();
    }
  } else {
    err = std::string("unknown message type '") + name + "'";
  }
  if (!err.empty()) {
    err = "pb.encode: " + err;
    lua_pushlstring(L, err.data(), err.size());
    return false;
  }
  lua_pushlstring(L, out.data(), out.size());
  return true;
}

int PbEncode(lua_State* L) {
  if (!EncodeImpl(L)) return lua_error(L);
  return 1;
}

int PbDecode(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  size_t n = 0;
  const char* data = luaL_optlstring(L, 2, "", &n);
  Context* c = Ctx(L);
  const gp::Descriptor* d = FindType(c, name);
  if (!d) return luaL_error(L, "pb.decode: unknown message type '%s'", name);
  std::string reason;
  if (!WithinDecodeBudget(d, std::span(reinterpret_cast<const std::uint8_t*>(data), n), &reason)) {
    lua_pushnil(L);
    lua_pushstring(L, ("pb.decode: " + reason).c_str());
    return 2;
  }
  bool ok = false;
  {
    std::unique_ptr<gp::Message> m(c->factory.GetPrototype(d)->New());
    ok = m->ParseFromArray(data, static_cast<int>(n));
    if (ok) PushMessage(L, *m, c);
  }
  if (!ok) {
    lua_pushnil(L);
    lua_pushfstring(L, "pb.decode: malformed %s", name);
    return 2;
  }
  return 1;
}

int PbType(lua_State* L) {
  const gp::Descriptor* d = FindType(Ctx(L), luaL_checkstring(L, 1));
  if (!d) return 0;
  lua_pushstring(L, d->full_name().c_str());
  return 1;
}

int PbOption(lua_State* L) {
  const char* opt = luaL_checkstring(L, 1);
  Context* c = Ctx(L);
  if (std::strcmp(opt, "enum_as_name") == 0) c->enum_as_name = true;
  else if (std::strcmp(opt, "enum_as_value") == 0) c->enum_as_name = false;
  else return luaL_error(L, "pb.option: unknown option '%s'", opt);
  return 0;
}

// Catches native exceptions around a module function.
template <lua_CFunction F>
int Safe(lua_State* L) {
  int r = 0;
  bool failed = false;
  try {
    r = F(L);
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
    failed = true;
  }
  if (failed) return lua_error(L);
  return r;
}

}  // namespace

int OpenPb(lua_State* L) {
  // One context per state, owned by a userdata that every function holds.
  auto** box = static_cast<Context**>(lua_newuserdata(L, sizeof(Context*)));
  *box = new Context();
  lua_newtable(L);
  lua_pushcfunction(L, &ContextGc);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  const int ud = lua_gettop(L);
  lua_newtable(L);
  const struct {
    const char* name;
    lua_CFunction fn;
  } fns[] = {{"load", &Safe<PbLoad>},       {"loadstring", &Safe<PbLoadString>}, {"addpath", &Safe<PbAddPath>},
             {"loadfile", &Safe<PbLoadFile>}, {"encode", &Safe<PbEncode>},         {"decode", &Safe<PbDecode>},
             {"type", &Safe<PbType>},         {"option", &Safe<PbOption>}};
  for (const auto& f : fns) {
    lua_pushvalue(L, ud);
    lua_pushcclosure(L, f.fn, 1);
    lua_setfield(L, -2, f.name);
  }
  lua_remove(L, ud);
  (void)kContextKey;
  return 1;
}

}  // namespace lua
