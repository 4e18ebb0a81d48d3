// The windows of the sharing flows as a test's script plays them: what each was asked, and
// what the user answers. Test thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/SharingActions.h"

// The windows as a script plays them: what each was asked and what the user answers.
struct ScriptedWindows final : ISharingWindows {
  struct State {
    std::vector<TShareDialogArgs> dialogs;
    std::function<TShareDialogResult(TShareDialogArgs&, const TCheckClientAuthEvent&)> onShareDialog;
    std::vector<TAccountDialog2Result> accountAnswers;  // in order; cancel when they run out
    std::vector<std::u16string> accountQuestions;
    std::vector<std::u16string> messages;
    std::function<void()> duringMessage;  // run while a message box would be open
    std::vector<TNotificationFormType> notices;
    struct Error {
      TVaultLinkDetailedServiceType kind;
      std::u16string message;
      std::vector<std::u16string> services;
    };
    std::vector<Error> errors;
    std::vector<std::pair<TBriskBallonFormMode, TVaultLinkDetailedServiceType>> balloons;
    std::optional<std::u16string> memoText;  // sent when set
    std::string capture;                     // empty: the capture fails
  };
  explicit ScriptedWindows(State& state) : s(state) {}
  TShareDialogResult RunShareDialog(TShareDialogArgs& args, const TCheckClientAuthEvent& check) override {
    s.dialogs.push_back(args);
    return s.onShareDialog ? s.onShareDialog(args, check) : sdrCancel;
  }
  TAccountDialog2Result RunAccountDialog2(HWND, const std::u16string& name, const std::u16string&, bool) override {
    s.accountQuestions.push_back(name);
    if (s.accountAnswers.empty()) return adrCancel;
    const TAccountDialog2Result answer = s.accountAnswers.front();
    s.accountAnswers.erase(s.accountAnswers.begin());
    return answer;
  }
  void RunAccountDialog(const std::u16string& name, const std::u16string&) override { s.accountQuestions.push_back(name); }
  bool RunClientAuthDialog() override { return false; }
  bool RunMemoDialog(TVaultLinkDetailedServiceType, std::u16string& text) override {
    if (!s.memoText) return false;
    text = *s.memoText;
    return true;
  }
  int ShowMessage(const std::u16string& text, const TMsgDlgButtons&, const TButtonCaptionMap*) override {
    s.messages.push_back(text);
    if (s.duringMessage) s.duringMessage();
    return IDCANCEL;
  }
  bool CapturePagePng(std::string& png) override {
    png = s.capture;
    return !png.empty();
  }
  void ShowBalloon(TBriskBallonFormMode mode, TVaultLinkDetailedServiceType kind) override { s.balloons.emplace_back(mode, kind); }
  bool BalloonVisible() override { return false; }
  void ShowErrorWindow(TVaultLinkDetailedServiceType kind, const std::u16string& message,
                       const std::vector<std::u16string>& services) override {
    s.errors.push_back({kind, message, services});
  }
  void PlayBeforeSendNotice(TNotificationFormType type) override { s.notices.push_back(type); }
  void ServiceDefsChanged() override {}
  State& s;
};

