// The engine's world as the scripts see it: physics queries, layers,
// colliders, rigid bodies, cameras and what audio sources play. Vectors travel as separate numbers (x, y, z), in
// and out, as the bridge's other classes pass them.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "engine/animation/animation.h"
#include "engine/audio/audio.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "script/lua_bindings_parts.h"

namespace script::bindings {

namespace {

using engine::Physics;
using engine::RaycastHit;
using engine::Vector3;

// The nearest hit as the scripts get it: the collider (nil without a hit),
// the distance, the point and the normal.
using HitResult = std::tuple<engine::Collider*, float, float, float, float, float, float, float>;

// Both branches give eight values, so a script can always unpack the same list and need only test
// the first for nil. `h` is not read without a hit. A ray from (0, 10, 0) straight down onto flat
// ground at height 0 gives the collider, 10, then 0, 0, 0 and 0, 1, 0.
HitResult Result(bool found, const RaycastHit& h) {
  if (!found) return {nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  return {h.collider, h.distance, h.point.x, h.point.y, h.point.z, h.normal.x, h.normal.y, h.normal.z};
}

// Turns a script's optional limit into one the physics queries take. Nil and -1 both become
// kInfinity, while 0 is a real limit and stays 0. A NaN fails the comparison too and so counts as
// no limit.
float Distance(const std::optional<float>& d) {
  return d && *d >= 0.0f ? *d : Physics::kInfinity;
}

// Keeps one entry per hit, in the order of the hits, and drops distances, points and normals.
// Nothing is merged, so a collider that occurs in two hits is listed twice. The pointers are
// borrowed from the hits, not owned by the list.
std::vector<engine::Collider*> Colliders(const std::vector<RaycastHit>& hits) {
  std::vector<engine::Collider*> out;
  out.reserve(hits.size());
  for (const RaycastHit& h : hits) out.push_back(h.collider);
  return out;
}

// The scripts' ForceMode names (the numbers Rigidbody's forces take).
struct ForceModes {};

// An agent's steering number as the scripts set it: taken only when finite
// and not below 0, as a template's is (the steering divides, takes roots
// and bounds its turns by it); else an error, the value kept.
auto SteeringNumber(float engine::NavMeshAgent::*field, const char* name) {
  // The setter outlives this call, so both values are captured by copy. For `name` that copies
  // only the pointer: the text must live as long as the binding, which the string literals passed
  // from BindWorld do.
  return [field, name](engine::NavMeshAgent& a, float v) {
    // Both tests are needed: NaN and positive infinity are not below 0, so the second alone would
    // let them through. 0 is accepted, -0.5 raises.
    if (!std::isfinite(v) || v < 0.0f)
      throw std::invalid_argument(std::string("NavMeshAgent.") + name + ": takes a number of 0 or more, not " +
                                  std::to_string(v));
    // Reached only by a checked number, so a refused write leaves the agent's earlier value in
    // place.
    a.*field = v;
  };
}

// The six numbers come in the order Physics.Raycast takes its first six, so
// `Physics.Raycast(cam:ScreenPointToRay(x, y))` works as it stands. Lua expands several results
// only in the last argument, so a script that adds a limit or a mask must first store the six in
// locals.
std::tuple<float, float, float, float, float, float> RayOf(const engine::Ray& r) {
  return {r.origin.x, r.origin.y, r.origin.z, r.direction.x, r.direction.y, r.direction.z};
}

}  // namespace

// Each binding adapts one engine class: enums cross as integers, optional arguments get their
// defaults with value_or, and numbers that name an enum value are mostly checked before the cast.
// Collider is bound ahead of the box, sphere and capsule classes that name it as their base.
// Lambdas stored by the bridge run long after this function returns, so they must capture its
// locals by value.
void BindWorld(lua::State& s) {
  // GetMask takes a table of names or one to three names as separate arguments; four or more names
  // need the table.
  s.BindClass<engine::LayerMask>("LayerMask")
      .Static("NameToLayer", [](const std::string& n) { return engine::LayerMask::NameToLayer(n); })
      .Static("LayerToName", [](int l) { return engine::LayerMask::LayerToName(l); })
      .Static("GetMask", [](const std::vector<std::string>& names) { return engine::LayerMask::GetMask(names); })
      .Static("GetMask", [](const std::string& a) { return engine::LayerMask::GetMask({a}); })
      .Static("GetMask", [](const std::string& a, const std::string& b) { return engine::LayerMask::GetMask({a, b}); })
      .Static("GetMask", [](const std::string& a, const std::string& b, const std::string& c) {
        return engine::LayerMask::GetMask({a, b, c});
      });

  // Ray casts take the ray as origin x, y, z and direction x, y, z (what
  // Camera:ScreenPointToRay returns), then the optional limit (nil or a
  // negative one: none) and mask.
  s.BindClass<Physics>("Physics")
      .StaticProperty("DefaultRaycastLayers", [] { return Physics::DefaultRaycastLayers; })
      .StaticProperty("AllLayers", [] { return Physics::AllLayers; })
      .StaticProperty("IgnoreRaycastLayer", [] { return Physics::IgnoreRaycastLayer; })
      .StaticProperty("queriesHitTriggers", [] { return Physics::queriesHitTriggers(); },
                      [](bool on) { Physics::set_queriesHitTriggers(on); })
      .StaticProperty("gravity", [] { return Physics::gravity(); }, [](const Vector3& g) { Physics::set_gravity(g); })
      .Static("Raycast",
              [](float ox, float oy, float oz, float dx, float dy, float dz, std::optional<float> maxDistance,
                 std::optional<int> mask) {
                // Raycast fills `h`, and Result reads it only when `found` is true.
                RaycastHit h;
                // Only a missing mask gets the default layers. A mask of 0 is a given value and is
                // passed on as 0. To give a mask without a limit, a script passes nil in the
                // limit's place.
                const bool found = Physics::Raycast(engine::Ray{{ox, oy, oz}, {dx, dy, dz}}, h, Distance(maxDistance),
                                                    mask.value_or(Physics::DefaultRaycastLayers));
                return Result(found, h);
              })
      .Static("RaycastAll",
              [](float ox, float oy, float oz, float dx, float dy, float dz, std::optional<float> maxDistance,
                 std::optional<int> mask) {
                // Takes the same limit and mask as Raycast but answers with a list of colliders
                // alone; a script that needs the point or the normal has to use Raycast.
                return Colliders(Physics::RaycastAll(engine::Ray{{ox, oy, oz}, {dx, dy, dz}}, Distance(maxDistance),
                                                     mask.value_or(Physics::DefaultRaycastLayers)));
              })
      .Static("Linecast",
              [](float sx, float sy, float sz, float ex, float ey, float ez, std::optional<int> mask) {
                // The two points bound the line themselves, so there is no limit to pass and the
                // optional mask is the seventh argument here, not the eighth as in Raycast.
                RaycastHit h;
                const bool found =
                    Physics::Linecast({sx, sy, sz}, {ex, ey, ez}, h, mask.value_or(Physics::DefaultRaycastLayers));
                return Result(found, h);
              })
      .Static("OverlapSphere",
              [](float x, float y, float z, float r, std::optional<int> mask) {
                // Without a mask the overlap queries use AllLayers, while the casts above use
                // DefaultRaycastLayers, so the same call without a mask can cover different layers
                // in the two families.
                return Physics::OverlapSphere({x, y, z}, r, mask.value_or(Physics::AllLayers));
              })
      .Static("OverlapBox",
              [](float x, float y, float z, float hx, float hy, float hz, std::optional<int> mask) {
                // The box is passed with kIdentity as its rotation, so scripts can only ask for
                // one aligned to the world's axes.
                return Physics::OverlapBox({x, y, z}, {hx, hy, hz}, engine::kIdentity, mask.value_or(Physics::AllLayers));
              });

  // Navigation: points as x, y, z; a query that finds nothing answers false
  // (and zeros) rather than raising, so scripts can test it.
  s.BindClass<engine::NavMesh>("NavMesh")
      .StaticProperty("AllAreas", [] { return engine::NavMesh::AllAreas; })
      .Static("SamplePosition",
              [](float x, float y, float z, float maxDistance, std::optional<int> mask) {
                // The limit goes to the query as given, without Distance: a negative number does
                // not mean "no limit" here, and nil is not accepted.
                engine::NavMeshHit h;
                const bool found =
                    engine::NavMesh::SamplePosition({x, y, z}, h, maxDistance, mask.value_or(engine::NavMesh::AllAreas));
                return std::make_tuple(found, h.position.x, h.position.y, h.position.z, h.distance);
              })
      .Static("RandomPoint",
              [] {
                // Set to zero before the query, so that a point the query leaves untouched reaches
                // the script as 0, 0, 0 beside the false.
                Vector3 p(0.0f);
                const bool found = engine::NavMesh::RandomPoint(p);
                return std::make_tuple(found, p.x, p.y, p.z);
              })
      // ok, status (0 complete, 1 partial, 2 invalid), the corners as {x1, y1, z1, x2, ...}
      .Static("CalculatePath", [](float sx, float sy, float sz, float tx, float ty, float tz, std::optional<int> mask) {
        engine::NavMeshPath path;
        // `ok` and the status are separate answers, and a script that needs to tell a complete
        // path from a partial one must look at the status.
        const bool ok = engine::NavMesh::CalculatePath({sx, sy, sz}, {tx, ty, tz},
                                                       mask.value_or(engine::NavMesh::AllAreas), path);
        std::vector<float> flat;
        flat.reserve(path.corners.size() * 3);
        // Each corner adds three numbers, so the corners (0, 0, 0) and (4, 0, 3) become {0, 0, 0,
        // 4, 0, 3}. Counted from 1 as in Lua, corner i starts at 3i - 2, here 4 for the second,
        // and the number of corners is the length divided by 3. A path without corners gives an
        // empty table.
        for (const Vector3& c : path.corners) flat.insert(flat.end(), {c.x, c.y, c.z});
        return std::make_tuple(ok, static_cast<int>(path.status), flat);
      });
  // Kept in a variable because the loop below adds properties to the same class before the chain
  // goes on.
  auto agent = s.BindClass<engine::NavMeshAgent>("NavMeshAgent");
  agent.Base<engine::Behaviour>();
  using Agent = engine::NavMeshAgent;
  // The entries must all have the same type, a literal name with a pointer to a float member; a
  // field of another type would not compile in this list. Adding a pair here is enough to give a
  // float field its getter and its checked setter.
  for (const auto& number : {std::pair{"speed", &Agent::speed}, std::pair{"acceleration", &Agent::acceleration},
                             std::pair{"angularSpeed", &Agent::angularSpeed},
                             std::pair{"stoppingDistance", &Agent::stoppingDistance},
                             std::pair{"radius", &Agent::radius}, std::pair{"height", &Agent::height}}) {
    // Copied out of the loop variable so that the getter holds the member pointer itself, not a
    // reference into a list that is gone once the loop ends.
    float Agent::*field = number.second;
    agent.Property(number.first, [field](Agent& a) { return a.*field; }, SteeringNumber(field, number.first));
  }
  // The two bools are bound straight to their fields, as they have no range to check; the
  // remaining entries go through functions. Those bound with a getter alone, such as
  // remainingDistance, hasPath and pathStatus, give scripts no way to write them.
  agent.Property("updateRotation", &engine::NavMeshAgent::updateRotation)
      .Property("autoBraking", &engine::NavMeshAgent::autoBraking)
      .Property("obstacleAvoidanceType",
                [](engine::NavMeshAgent& a) { return static_cast<int>(a.obstacleAvoidanceType); },
                [](engine::NavMeshAgent& a, int t) {
                  // The cast below would take any int, so the range is tested first: 0 to 4 pass,
                  // -1 and 5 raise and leave the old type in place.
                  if (t < 0 || t > 4) throw std::invalid_argument("NavMeshAgent.obstacleAvoidanceType: no type " + std::to_string(t));
                  a.obstacleAvoidanceType = static_cast<engine::ObstacleAvoidanceType>(t);
                })
      .Property("isStopped", [](engine::NavMeshAgent& a) { return a.isStopped(); },
                [](engine::NavMeshAgent& a, bool on) { a.set_isStopped(on); })
      .Property("remainingDistance", [](engine::NavMeshAgent& a) { return a.remainingDistance(); })
      .Property("hasPath", [](engine::NavMeshAgent& a) { return a.hasPath(); })
      .Property("isOnNavMesh", [](engine::NavMeshAgent& a) { return a.isOnNavMesh(); })
      .Property("pathStatus", [](engine::NavMeshAgent& a) { return static_cast<int>(a.pathStatus()); })
      .Method("SetDestination", [](engine::NavMeshAgent& a, float x, float y, float z) { return a.SetDestination({x, y, z}); })
      .Method("Warp", [](engine::NavMeshAgent& a, float x, float y, float z) { return a.Warp({x, y, z}); })
      .Method("ResetPath", &engine::NavMeshAgent::ResetPath)
      .Method("GetDestination",
              [](engine::NavMeshAgent& a) {
                // The vector is read once, so the three numbers belong to the same destination.
                const Vector3 v = a.destination();
                return std::make_tuple(v.x, v.y, v.z);
              })
      .Method("GetVelocity", [](engine::NavMeshAgent& a) {
        const Vector3 v = a.velocity();
        return std::make_tuple(v.x, v.y, v.z);
      });

  // The centre crosses as three numbers through a pair of methods. SetCenter replaces all three,
  // so to raise a collider by 1 a script reads x, y, z with GetCenter and writes x, y + 1, z.
  // GetSize and SetSize of the box work the same way.
  s.BindClass<engine::Collider>("Collider")
      .Base<engine::Behaviour>()
      .Property("isTrigger", [](engine::Collider& c) { return c.isTrigger(); },
                [](engine::Collider& c, bool on) { c.set_isTrigger(on); })
      .Method("GetCenter",
              [](engine::Collider& c) {
                const Vector3 v = c.center();
                return std::make_tuple(v.x, v.y, v.z);
              })
      .Method("SetCenter", [](engine::Collider& c, float x, float y, float z) { c.set_center({x, y, z}); });
  s.BindClass<engine::BoxCollider>("BoxCollider")
      .Base<engine::Collider>()
      .Method("GetSize",
              [](engine::BoxCollider& c) {
                const Vector3 v = c.size();
                return std::make_tuple(v.x, v.y, v.z);
              })
      .Method("SetSize", [](engine::BoxCollider& c, float x, float y, float z) { c.set_size({x, y, z}); });
  s.BindClass<engine::SphereCollider>("SphereCollider")
      .Base<engine::Collider>()
      .Property("radius", [](engine::SphereCollider& c) { return c.radius(); },
                [](engine::SphereCollider& c, float r) { c.set_radius(r); });
  // Like the box and the sphere, it takes isTrigger and the centre methods from Collider and adds
  // only its own shape. Writes go through the collider's set functions, not to fields.
  s.BindClass<engine::CapsuleCollider>("CapsuleCollider")
      .Base<engine::Collider>()
      .Property("radius", [](engine::CapsuleCollider& c) { return c.radius(); },
                [](engine::CapsuleCollider& c, float r) { c.set_radius(r); })
      .Property("height", [](engine::CapsuleCollider& c) { return c.height(); },
                [](engine::CapsuleCollider& c, float h) { c.set_height(h); })
      .Property("direction", [](engine::CapsuleCollider& c) { return c.direction(); },
                [](engine::CapsuleCollider& c, int d) { c.set_direction(d); });

  // Rigid bodies: forces take a ForceMode number (ForceMode.Force when left out).
  using engine::Rigidbody;
  // Turns the optional number into a ForceMode for the three force methods, which each hold a copy
  // of this lambda; it captures nothing, so the copies depend on no local.
  const auto mode = [](std::optional<int> m) {
    const int v = m.value_or(0);
    // The accepted numbers have a gap, so a range test would not do: 3 and 4 lie between valid
    // modes and raise. A mode added to the engine's enum must be added here and to the ForceMode
    // class below before scripts can use it.
    if (v != 0 && v != 1 && v != 2 && v != 5) throw std::invalid_argument("Rigidbody: no force mode " + std::to_string(v));
    return static_cast<engine::ForceMode>(v);
  };
  // ForceModes is an empty type that only gives the names a class to sit on. The values are cast
  // from the engine's enum, so scripts that use the names follow it.
  s.BindClass<ForceModes>("ForceMode")
      .StaticProperty("Force", [] { return static_cast<int>(engine::ForceMode::Force); })
      .StaticProperty("Impulse", [] { return static_cast<int>(engine::ForceMode::Impulse); })
      .StaticProperty("VelocityChange", [] { return static_cast<int>(engine::ForceMode::VelocityChange); })
      .StaticProperty("Acceleration", [] { return static_cast<int>(engine::ForceMode::Acceleration); });
  // Unlike the collider methods, velocities, forces and points cross here as one Vector3 value
  // each. The constraints setter masks with 126, which keeps bits 1 to 6 and silently drops the
  // rest: 127 is stored as 126, and 1 as 0. A script that reads the property back may therefore
  // see another number than it wrote.
  s.BindClass<Rigidbody>("Rigidbody")
      .Base<engine::Behaviour>()
      .Property("mass", &Rigidbody::mass)
      .Property("useGravity", &Rigidbody::useGravity)
      .Property("isKinematic", &Rigidbody::isKinematic)
      .Property("drag", &Rigidbody::drag)
      .Property("angularDrag", &Rigidbody::angularDrag)
      .Property("constraints", [](Rigidbody& r) { return static_cast<int>(r.constraints); },
                [](Rigidbody& r, int c) { r.constraints = static_cast<engine::RigidbodyConstraints>(c & 126); })
      .Property("velocity", [](Rigidbody& r) { return r.velocity(); },
                [](Rigidbody& r, const Vector3& v) { r.set_velocity(v); })
      .Property("angularVelocity", [](Rigidbody& r) { return r.angularVelocity(); },
                [](Rigidbody& r, const Vector3& v) { r.set_angularVelocity(v); })
      .Property("worldCenterOfMass", [](Rigidbody& r) { return r.worldCenterOfMass(); })
      .Method("AddForce", [mode](Rigidbody& r, const Vector3& f, std::optional<int> m) { r.AddForce(f, mode(m)); })
      .Method("AddForceAtPosition", [mode](Rigidbody& r, const Vector3& f, const Vector3& p, std::optional<int> m) {
        // The mode is worked out while the arguments are evaluated, so a wrong number raises
        // before any force is applied.
        r.AddForceAtPosition(f, p, mode(m));
      })
      .Method("AddTorque", [mode](Rigidbody& r, const Vector3& t, std::optional<int> m) { r.AddTorque(t, mode(m)); })
      .Method("IsSleeping", &Rigidbody::IsSleeping)
      .Method("WakeUp", &Rigidbody::WakeUp);

  // Render textures are made by native code (the dolls, the previews); the
  // scripts read them and hand them to cameras.
  s.BindClass<engine::RenderTexture>("RenderTexture")
      .Property("width", [](engine::RenderTexture& t) { return t.width(); })
      .Property("height", [](engine::RenderTexture& t) { return t.height(); })
      .Property("depth", [](engine::RenderTexture& t) { return t.depth(); })
      .Property("format", [](engine::RenderTexture& t) { return static_cast<int>(t.format()); })
      .Property("antiAliasing", &engine::RenderTexture::antiAliasing)
      .Property("name", [](engine::RenderTexture& t) { return t.name(); })
      .Method("Create", &engine::RenderTexture::Create)
      .Method("Release", &engine::RenderTexture::Release)
      .Method("IsCreated", &engine::RenderTexture::IsCreated);

  // Animation states are reached by clip name, so a script never holds a
  // state that a RemoveClip has freed.
  using engine::Animation;
  using engine::Animator;
  // The reference in the return type matters: with plain `auto` deduction the lambda would return
  // a copy, and SetTime, SetSpeed, SetLayer and SetWrapMode would change that copy and not the
  // clip's state. The reference is used within the same call and must not be stored.
  auto state = [](Animation& a, const std::string& n) -> engine::AnimationState& {
    // The lookup gives null for an unknown name. HasClip uses the same lookup directly, so a
    // script can ask about a clip without raising the error below.
    if (engine::AnimationState* st = a[n]) return *st;
    throw std::invalid_argument("Animation: no clip \"" + n + "\"");
  };
  // Play, Stop and Rewind take an optional name and choose between the native overloads with and
  // without one. An empty string is still a name and selects the overload with one.
  s.BindClass<Animation>("Animation")
      .Base<engine::Behaviour>()
      .Method("Play", [](Animation& a, std::optional<std::string> n) { return n ? a.Play(*n) : a.Play(); })
      .Method("CrossFade", [](Animation& a, const std::string& n, std::optional<float> fade) {
        // Only a missing fade becomes 0.3; a fade of 0 is passed on as 0.
        return a.CrossFade(n, fade.value_or(0.3f));
      })
      // Queued plays wait for the other clips to complete (queue 0) or start at once (1);
      // mode 0 stops the clip's layer, 4 every clip.
      .Method("CrossFadeQueued", [](Animation& a, const std::string& n, std::optional<float> fade, std::optional<int> queue,
                                    std::optional<int> mode) {
        // Only queue 1 and mode 4 select the other choice. Any other number falls back to
        // CompleteOthers or StopSameLayer without an error, so queue 2 behaves as 0.
        return a.CrossFadeQueued(n, fade.value_or(0.3f), queue.value_or(0) == 1 ? Animation::QueueMode::PlayNow : Animation::QueueMode::CompleteOthers,
                                 mode.value_or(0) == 4 ? Animation::PlayMode::StopAll : Animation::PlayMode::StopSameLayer);
      })
      .Method("Stop", [](Animation& a, std::optional<std::string> n) { n ? a.Stop(*n) : a.Stop(); })
      .Method("Rewind", [](Animation& a, std::optional<std::string> n) { n ? a.Rewind(*n) : a.Rewind(); })
      .Method("IsPlaying", [](Animation& a, const std::string& n) { return a.IsPlaying(n); })
      .Property("isPlaying", [](Animation& a) { return a.isPlaying(); })
      .Method("Sample", &Animation::Sample)
      .Method("GetClipCount", &Animation::GetClipCount)
      .Method("HasClip", [](Animation& a, const std::string& n) { return a[n] != nullptr; })
      .Method("GetLength", [state](Animation& a, const std::string& n) { return state(a, n).length(); })
      .Method("GetTime", [state](Animation& a, const std::string& n) { return state(a, n).time; })
      .Method("SetTime", [state](Animation& a, const std::string& n, float t) { state(a, n).time = t; })
      .Method("GetNormalizedTime", [state](Animation& a, const std::string& n) { return state(a, n).normalizedTime(); })
      .Method("SetSpeed", [state](Animation& a, const std::string& n, float v) { state(a, n).speed = v; })
      .Method("GetSpeed", [state](Animation& a, const std::string& n) { return state(a, n).speed; })
      .Method("GetWeight", [state](Animation& a, const std::string& n) { return state(a, n).weight; })
      .Method("SetLayer", [state](Animation& a, const std::string& n, int l) { state(a, n).layer = l; })
      .Method("SetWrapMode", [state](Animation& a, const std::string& n, int m) {
        // The valid numbers are not consecutive, so each is named: 3 and 5 raise. This runs before
        // the clip is looked up, so a call with both a bad mode and an unknown clip reports the
        // mode.
        if (m != 0 && m != 1 && m != 2 && m != 4 && m != 8) throw std::invalid_argument("Animation: no wrap mode " + std::to_string(m));
        state(a, n).wrapMode = static_cast<engine::WrapMode>(m);
      })
      .Property("playAutomatically", &Animation::playAutomatically);

  // Parameters are addressed by name and type, with a separate setter and getter for floats,
  // integers and bools. Triggers can be set and reset but not read from scripts.
  s.BindClass<Animator>("Animator")
      .Base<engine::Behaviour>()
      .Property("speed", &Animator::speed)
      .Method("Play", [](Animator& a, const std::string& st, std::optional<int> layer, std::optional<float> t) {
        // A missing layer means layer 0 and a missing time means 0. Arguments go by position, so a
        // script that gives a start time on the default layer writes `Play(name, nil, 0.5)`.
        a.Play(st, layer.value_or(0), t.value_or(0.0f));
      })
      .Method("CrossFade", [](Animator& a, const std::string& st, float d, std::optional<int> layer, std::optional<float> t) {
        // The duration has no default, unlike the fade of Animation's CrossFade, and must be
        // passed.
        a.CrossFade(st, d, layer.value_or(0), t.value_or(0.0f));
      })
      .Method("SetFloat", [](Animator& a, const std::string& n, float v) { a.SetFloat(n, v); })
      .Method("GetFloat", [](Animator& a, const std::string& n) { return a.GetFloat(n); })
      .Method("SetInteger", [](Animator& a, const std::string& n, int v) { a.SetInteger(n, v); })
      .Method("GetInteger", [](Animator& a, const std::string& n) { return a.GetInteger(n); })
      .Method("SetBool", [](Animator& a, const std::string& n, bool v) { a.SetBool(n, v); })
      .Method("GetBool", [](Animator& a, const std::string& n) { return a.GetBool(n); })
      .Method("SetTrigger", [](Animator& a, const std::string& n) { a.SetTrigger(n); })
      .Method("ResetTrigger", [](Animator& a, const std::string& n) { a.ResetTrigger(n); })
      .Method("IsInTransition", [](Animator& a, std::optional<int> layer) { return a.IsInTransition(layer.value_or(0)); })
      // The current state as name, normalised time, length, speed, loop.
      .Method("GetCurrentAnimatorStateInfo", [](Animator& a, std::optional<int> layer) {
        // The information is taken into a local once, so the five values describe the same moment.
        // Scripts receive them as separate results, not as an object, and rely on their order.
        const engine::AnimatorStateInfo i = a.GetCurrentAnimatorStateInfo(layer.value_or(0));
        return std::make_tuple(i.name, i.normalizedTime, i.length, i.speed, i.loop);
      })
      .Method("IsCurrentState", [](Animator& a, const std::string& n) { return a.currentStateName() == n; });

  s.BindClass<engine::Camera>("Camera")
      .Base<engine::Behaviour>()
      .Property("targetTexture", [](engine::Camera& c) { return c.targetTexture().get(); },
                [](engine::Camera& c, engine::RenderTexture* t) {
                  // The script holds a raw pointer, but the camera takes a shared one. Locking the
                  // texture's own weak reference joins its existing owners; building a new
                  // shared_ptr from `t` would start a second count and free the texture twice. Nil
                  // gives an empty pointer, which clears the target.
                  std::shared_ptr<engine::RenderTexture> held = t ? t->weak_from_this().lock() : nullptr;
                  // An empty `held` has two causes: nil was passed, which is allowed, or no
                  // shared_ptr owns the texture any more. Testing `t` as well separates them, so
                  // the second case raises and does not quietly clear the camera's target.
                  if (t && !held) throw std::invalid_argument("Camera.targetTexture: that render texture is not held");
                  c.set_targetTexture(std::move(held));
                })
      .Method("Render", &engine::Camera::Render)
      .StaticProperty("main", [] { return engine::Camera::main(); })
      .Property("fieldOfView", &engine::Camera::fieldOfView)
      .Property("nearClipPlane", &engine::Camera::nearClipPlane)
      .Property("farClipPlane", &engine::Camera::farClipPlane)
      .Property("orthographic", &engine::Camera::orthographic)
      .Property("orthographicSize", &engine::Camera::orthographicSize)
      .Property("cullingMask", &engine::Camera::cullingMask)
      .Property("depth", &engine::Camera::depth)
      .Property("depthTextureMode", &engine::Camera::depthTextureMode)
      .Property("clearFlags", [](engine::Camera& c) { return static_cast<int>(c.clearFlags); },
                [](engine::Camera& c, int f) {
                  // Tested before the cast, which would take any int: 1 to 4 pass, while 0 and 5
                  // raise and the camera keeps its current mode.
                  if (f < 1 || f > 4) throw std::invalid_argument("Camera.clearFlags: no clear mode " + std::to_string(f));
                  c.clearFlags = static_cast<engine::CameraClearFlags>(f);
                })
      .Property("pixelWidth", [](engine::Camera& c) { return c.pixelWidth(); })
      .Property("pixelHeight", [](engine::Camera& c) { return c.pixelHeight(); })
      // origin x, y, z, direction x, y, z
      .Method("ScreenPointToRay",
              [](engine::Camera& c, float x, float y) { return RayOf(c.ScreenPointToRay({x, y, 0.0f})); })
      .Method("WorldToScreenPoint",
              [](engine::Camera& c, float x, float y, float z) {
                // The result comes back in the order ScreenToWorldPoint takes its arguments, so a
                // script can change x or y and pass the three numbers on, keeping z.
                const Vector3 p = c.WorldToScreenPoint({x, y, z});
                return std::make_tuple(p.x, p.y, p.z);
              })
      .Method("ScreenToWorldPoint", [](engine::Camera& c, float x, float y, float z) {
        const Vector3 p = c.ScreenToWorldPoint({x, y, z});
        return std::make_tuple(p.x, p.y, p.z);
      });

  // Read-only: the audio manager owns what its sources play.
  using engine::AudioSource;
  // Every property has a getter only, so scripts have no way here to start, stop or retune a
  // source. In clipName both arms of the conditional are string_view, which gives it one type, and
  // the test on `clip` keeps a source without a clip from following a null pointer.
  s.BindClass<AudioSource>("AudioSource")
      .Base<engine::Behaviour>()
      .Property("isPlaying", [](AudioSource& a) { return a.isPlaying(); })
      // The name of the clip it holds ("" without one).
      .Property("clipName",
                [](AudioSource& a) { return a.clip ? std::string_view(a.clip->name()) : std::string_view(); })
      .Property("time", [](AudioSource& a) { return a.time(); })
      .Property("volume", [](AudioSource& a) { return a.volume; })
      .Property("pitch", [](AudioSource& a) { return a.pitch; })
      .Property("loop", [](AudioSource& a) { return a.loop; });
}

}  // namespace script::bindings
