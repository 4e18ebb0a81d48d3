// The named objects of an ipc channel, as both ends of the channel and its tests name them:
// each name is one of these prefixes followed directly by the channel name. Names are in the
// ANSI code page.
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

}  // namespace tw::ipc
