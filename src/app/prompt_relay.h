// The user prompts every part of a session is given: they go to the dialogs the front end
// attached, or, in a session without a window, are answered the safe way — a message is kept for
// the caller to print, a question is answered no (a three-way one "Zrušit") and a password prompt
// is cancelled, so that nothing waits for a user who is not there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/user_prompts.h"

namespace mirvo::app {

class PromptRelay final : public text::UserPrompts {
 public:
  // The front end's dialogs; null: headless.
  void Attach(text::UserPrompts* target) { target_ = target; }
  bool Headless() const { return target_ == nullptr; }
  // The messages shown while headless, in order.
  const std::vector<std::string>& HeadlessMessages() const { return messages_; }

  bool ShowInfo(std::string_view text) override {
    if (target_ != nullptr) return target_->ShowInfo(text);
    messages_.emplace_back(text);
    return true;  // recorded: nobody is there to close it otherwise
  }
  void ShowTyped(std::string_view text, text::MessageType type, int size = 0) override {
    if (target_ != nullptr) return target_->ShowTyped(text, type, size);
    messages_.emplace_back(text);
  }
  bool AskQuestion(std::string_view text, int kind = 1) override {
    if (target_ != nullptr) return target_->AskQuestion(text, kind);
    messages_.emplace_back(text);
    return false;
  }
  text::Answer AskYesNoCancel(std::string_view text, int kind = 1) override {
    if (target_ != nullptr) return target_->AskYesNoCancel(text, kind);
    messages_.emplace_back(text);
    return text::Answer::Cancel;
  }
  std::optional<std::string> AskPassword(std::string_view caption, std::string_view hint) override {
    if (target_ != nullptr) return target_->AskPassword(caption, hint);
    messages_.emplace_back(caption);
    return std::nullopt;
  }
  void ShowWait(bool show, std::string_view message) override {
    if (target_ != nullptr) target_->ShowWait(show, message);
  }

 private:
  text::UserPrompts* target_ = nullptr;
  std::vector<std::string> messages_;
};

}  // namespace mirvo::app
