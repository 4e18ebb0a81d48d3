// The named objects of an ipc channel, as both ends of the channel and its tests name them:
// each name is one of these prefixes followed directly by the channel name (the data sections of
// a direct channel add "-" and their generation). Names are in the ANSI code page.
#pragma once

namespace tw::ipc {

inline constexpr char kRequestSectionPrefix[] = "OmbrixIpcFileSend-";
inline constexpr char kReplySectionPrefix[] = "OmbrixIpcFileReply-";
inline constexpr char kChannelLockPrefix[] = "OmbrixIpcLock-";
inline constexpr char kSendEventPrefix[] = "OmbrixIpcSendEvent-";
inline constexpr char kAckSendEventPrefix[] = "OmbrixIpcAckSendEvent-";
inline constexpr char kReplyEventPrefix[] = "OmbrixIpcReplyEvent-";
inline constexpr char kAckReplyEventPrefix[] = "OmbrixIpcAckReplyEvent-";
inline constexpr char kClientInitializedEventPrefix[] = "OmbrixIpcClientInitializedEvent-";
// Between two endpoints of this library: the sections kept for the channel's life.
inline constexpr char kDirectControlPrefix[] = "OmbrixIpcDirect-";
inline constexpr char kDirectFromServerPrefix[] = "OmbrixIpcDirectFromServer-";
inline constexpr char kDirectFromClientPrefix[] = "OmbrixIpcDirectFromClient-";
// Set by the sender of a direct message: an event for each listener, so that a sender's own
// listener does not wake for what it sends.
inline constexpr char kDirectToServerEventPrefix[] = "OmbrixIpcDirectToServerEvent-";
inline constexpr char kDirectToClientEventPrefix[] = "OmbrixIpcDirectToClientEvent-";

}  // namespace tw::ipc
