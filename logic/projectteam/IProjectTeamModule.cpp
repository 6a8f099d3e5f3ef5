/*
 * Turns each project-team operation into a command of its own type, which sends the request and
 * reports the answer later. Callback and record reach the command's excuteCommand as untyped
 * pointers, and it casts them back to fixed types. The command chosen here and the record type it
 * casts to must therefore stay paired, as the compiler cannot notice a mismatch. Nothing is kept
 * between calls, so two calls in a row are two independent commands.
 */
#include "logic/projectteam/IProjectTeamModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/projectteam/TeamCommands.h"
#include "logic/projectteam/TeamMessagingCommands.h"

// Each operation lists and starts a new command; the command has read the
// request record by the time the operation returns.

void IProjectTeamModule::deleteGroup(IProjectTeamCallback* callback, const deleteGroupRequestStruct& request)
{
    AbstractLogic<DeleteGroupCommand>::executeLogic(callback, &request, nullptr);
}

void IProjectTeamModule::updateGroup(IProjectTeamCallback* callback, const updateGroupRequestStruct& request)
{
    AbstractLogic<UpdateGroupCommand>::executeLogic(callback, &request, nullptr);
}

void IProjectTeamModule::addGroup(IProjectTeamCallback* callback, const AddGroupRequestStruct& request)
{
    AbstractLogic<AddGroupCommand>::executeLogic(callback, &request, nullptr);
}

void IProjectTeamModule::getGroupAndMember(IProjectTeamCallback* callback, const getGroupAndMemberRequestStruct& request)
{
    AbstractLogic<GetGroupAndMemberCommand>::executeLogic(callback, &request, nullptr);
}

void IProjectTeamModule::quitGroup(IProjectTeamCallback* callback, const getGroupAndMemberRequestStruct& request)
{
    // The record type is the listing's, and QuitGroupCommand casts to that same type; giving
    // leaving a record of its own means changing both places.
    AbstractLogic<QuitGroupCommand>::executeLogic(callback, &request, nullptr);
}

void IProjectTeamModule::createUserQuitGroup(IProjectTeamCallback* callback, const createUserQuitGroupRequestStruct& request)
{
    AbstractLogic<CreateUserQuitGroupCommand>::executeLogic(callback, &request, nullptr);
}

void IProjectTeamModule::groupSendNote(IProjectTeamCallback* callback, const sendNoteRequestStruct& request)
{
    AbstractLogic<GroupSendNoteCommand>::executeLogic(callback, &request, nullptr);
}

void IProjectTeamModule::groupSendChat(IProjectTeamCallback* callback, const sendChatRequestStruck& request)
{
    AbstractLogic<GroupSendChatCommand>::executeLogic(callback, &request, nullptr);
}

void IProjectTeamModule::sendImage(IProjectTeamCallback* callback, const sendImageRequestStruct& request)
{
    // The record only views the file bytes; the command copies them into its request body before
    // this returns.
    AbstractLogic<SendImageCommand>::executeLogic(callback, &request, nullptr);
}

void IProjectTeamModule::updateData(IProjectTeamCallback* callback, const updateDataRequestStruct& request)
{
    // The command ignores both pointers, so updateDataCallback is not reached from here.
    AbstractLogic<UpdateDataCommand>::executeLogic(callback, &request, nullptr);
}
