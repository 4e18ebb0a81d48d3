#include "HelperChannel.h"

#include <cstring>

#include "platform/utf16.h"

namespace input {

namespace {

constexpr std::uint32_t kMessages = 512;
constexpr std::uint32_t kMessageBytes = 1024;
constexpr std::size_t kShareBytes = 128;

}  // namespace

std::u16string HelperChannel::BaseName(unsigned long processId) {
  return u"TarnwickTP_MainProc" + tw::Utf8ToUtf16(std::to_string(processId));
}

std::unique_ptr<HelperChannel> HelperChannel::Create(unsigned long processId) {
  const std::u16string base = BaseName(processId);
  std::unique_ptr<HelperChannel> channel(new HelperChannel());
  channel->send_ = tw::NamedMessageQueue::Create(base + u"Send", kMessages, kMessageBytes);
  channel->sendLow_ = tw::NamedMessageQueue::Create(base + u"SendLL", kMessages, kMessageBytes);
  channel->receive_ = tw::NamedMessageQueue::Create(base + u"Recv", kMessages, kMessageBytes);
  channel->share_ = tw::NamedSharedBlock::Create(base + u"Share", kShareBytes);
  if (!channel->send_ || !channel->sendLow_ || !channel->receive_ || !channel->share_) return nullptr;
  std::memset(channel->share_->Data(), 0, 3 * sizeof(std::uint32_t));
  return channel;
}

void HelperChannel::Send(Queue queue, const std::u16string& line) {
  auto& target = queue == Queue::kSend ? send_ : sendLow_;
  if (target) target->TrySend(line.data(), line.size() * sizeof(char16_t));
}

std::optional<std::u16string> HelperChannel::Receive() {
  char16_t buffer[kMessageBytes / sizeof(char16_t) + 1] = {};
  std::size_t received = 0;
  if (!receive_ || !receive_->TryReceive(buffer, kMessageBytes, &received)) return std::nullopt;
  return std::u16string(buffer);
}

std::atomic<std::uint32_t>& HelperChannel::Word(int index) const {
  return static_cast<std::atomic<std::uint32_t>*>(share_->Data())[index];
}

}  // namespace input
