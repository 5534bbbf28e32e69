#pragma once
// The role controller ("RoleController"): the one place that sends the role
// requests of the game server (list, create, remove, enter) and makes the
// one automatic choice of role selection: the first role of a role list is
// entered at once; an empty list ends the network wait and hands over to the
// scripts (EnterGame.Enter(false)), which create a role through CreateRole;
// a created role is entered at once; the role entered becomes the player's
// (its id on the player record) when the server's answer says it is in. It
// is a game module only to have a name in the game manager's table: it
// overrides none of the module calls.
//
// The requests are kept by the session front for resending after a
// reconnection. A role id of 0 names no role: it is never entered (the wait
// of the request that led there ends and the player is told).
#include <cstdint>
#include <memory>
#include <string>

#include "core/game_module.h"
#include "role.pb.h"

namespace login {

class RoleController : public core::GameModule {
 public:
  static constexpr std::uint16_t kListRoleReqId = 7;
  static constexpr std::uint16_t kCreateRoleReqId = 9;
  static constexpr std::uint16_t kRemoveRoleReqId = 11;
  static constexpr std::uint16_t kEnterRoleReqId = 13;
  // The general failure text (HINT) of a role request that went wrong.
  static constexpr int kFailureHintId = 38;
  // The text (HINT) of a role name that is refused.
  static constexpr int kNameRefusedHintId = 42;

  static RoleController& Instance();

  // Logs "列举角色列表...", counts one network wait (shown after the
  // overlay's default delay) and sends ListRoleReq.
  void ListRole();
  // Logs "创建角色{nickname}...", counts one network wait shown at once and
  // sends CreateRoleReq with the values unchanged. While an earlier creation
  // is unanswered it only logs a warning. A request that cannot be sent (a
  // name too long for a frame) is refused at once, as the server refuses a
  // bad name: the box of a refused name, the wait ended.
  void CreateRole(const std::string& nickname, std::int32_t role);
  // Logs "删除角色{roleid}..." and sends RemoveRoleReq; checks nothing.
  void RemoveRole(std::uint64_t roleid);

  // A role list that arrived: kept (the reply itself, not a copy), then the
  // first role is entered, or, for an empty list, the wait ends and the
  // scripts hear EnterGame.Enter(false).
  void OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> reply);
  // The server refused the list asked for (its reply's handler ends the
  // wait and tells the player): none is awaited any more.
  void OnListRoleRefused();
  // Enters the created role (scripts enter a role of their choice this way).
  void OnCreateRoleResponse(std::uint64_t roleid);
  // The server refused the creation asked for (its reply's handler ends the
  // wait and tells the player): none is awaited any more.
  void OnCreateRoleRefused();
  // Forgets the first kept role with the id; nothing else.
  void OnRemoveRoleResponse(std::uint64_t roleid);
  // The server's answer to the last role entry asked for: on success that
  // role's id becomes the player's; either way the request is answered.
  void OnEnterRoleResponse(bool entered);

  // The kept role list reply; null before the first one.
  const std::shared_ptr<Packet::ListRoleRep>& roleList() const { return _roleList; }
  // A role list was asked for and none has come since.
  bool ListAsked() const { return _listAsked; }
  // A role's creation was asked for and the server has not answered it.
  bool CreateAsked() const { return _createAsked; }
  // A role's entry was asked for and the server has not answered it.
  bool EntryAsked() const { return _enteringRoleId != 0; }
  // The session the requests were asked in is given up (they go with its
  // connection): the network waits of a list, of a creation and of the
  // entry they led to, not yet answered, end; a list that comes later
  // answers nothing asked, and the next creation and entry are requests of
  // their own.
  // Nothing when none is awaited.
  void DropRequests();

  // Forgets the kept list (tests; the running client never resets it).
  static void ResetForTests();

 private:
  // Keeps the id until the server answers, logs "登陆角色{roleid}..." and
  // sends EnterRoleReq; carriesWait: the entry goes on with the network
  // wait of the list or creation asked for here. Refuses id 0 (ends the
  // wait, tells the player). The role whose entry is unanswered is not
  // asked for again (a warning is logged; a wait the call carries goes on
  // as the entry's).
  void EnterRole(std::uint64_t roleid, bool carriesWait);

  std::shared_ptr<Packet::ListRoleRep> _roleList;
  std::uint64_t _enteringRoleId = 0;  // the role asked for and not yet answered; 0: none
  bool _listAsked = false;
  bool _createAsked = false;
  bool _entryCarriesWait = false;  // the entry asked for holds this controller's wait
};

}  // namespace login
