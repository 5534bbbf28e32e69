#pragma once
// The script names of the home and guild scene controllers:
//   GameHomeSceneControl   GetInst, CreateHomePlayer, ReleaseObj,
//                          OnClickObjFunc, SetCanHideObjShowState,
//                          ResetModelShadowCaster, AddExcludeOnUIModuleList;
//                          GetClickObjFun, ClickObjParam, isFirstEnterHome
//   GameGuildSceneControl  GetInst, CreateOtherPlayer, RemoveOnePlayer,
//                          RemoveAllPlayer, OnePlayerGoto, RandomPoint,
//                          SetOnePlayerHeadWord, ModifyPlayerNickName,
//                          SetSceneObjPos, GetSceneObjPos, OnClickObjFunc,
//                          SetPanLeftCallbackFunc, SetJoyStickUIPenetrateArea,
//                          AddExcludeOnUIModuleList, Release; GetClickObjFun,
//                          ClickObjParam, PlayerMoveSpeed,
//                          PlayerMoveAcceleration, PlayerMoveAniSpeed,
//                          IsCanJoyStickUntilAutoGoto
// Both inherit the scene doll base's names. Vectors travel as Vector3
// values; an out vector comes back after the result (ok, vector). Hit lists
// are the colliders that Physics.RaycastAll returns, nearest first. The pan
// callback gets the start point as x, y.
namespace lua {
class State;
}

namespace scenes {

void BindHomeAndGuild(lua::State& state);

}  // namespace scenes
