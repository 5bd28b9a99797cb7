// A scripted UserPrompts for tests: records every call with its kind and text, and answers
// questions and password prompts from queues. An unscripted question answers no (a three-way one
// "Zrušit") and an unscripted password prompt cancels, so that a test never hangs in a retry loop.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/user_prompts.h"

namespace mirvo::testing {

class FakePrompts : public text::UserPrompts {
 public:
  enum class Kind { Info, Typed, Question, Password, Wait, ThreeWayQuestion };

  struct Call {
    Call(Kind k, std::string t) : kind(k), text(std::move(t)) {}
    Kind kind;
    std::string text;  // message, question, password caption or wait message
    text::MessageType type = text::MessageType::Info;  // Typed
    int size = 0;                                      // Typed size or question kind
    bool show = false;                                 // Wait
    std::string hint;                                  // Password
  };

  // --- Script ---------------------------------------------------------------------------------
  void QueueAnswer(bool yes) { answers_.push_back(yes); }
  void QueueThreeWayAnswer(text::Answer answer) { three_way_answers_.push_back(answer); }
  void QueuePassword(std::optional<std::string> input) { passwords_.push_back(std::move(input)); }
  void QueueCancel() { passwords_.push_back(std::nullopt); }

  // --- Record ---------------------------------------------------------------------------------
  const std::vector<Call>& calls() const { return calls_; }
  void clear() { calls_.clear(); }
  // The calls of one kind, in order.
  std::vector<Call> CallsOf(Kind kind) const {
    std::vector<Call> out;
    for (const auto& c : calls_)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
  // Every message shown (ShowInfo and ShowTyped), in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
      if (c.kind == Kind::Info || c.kind == Kind::Typed) out.push_back(c.text);
    return out;
  }
  size_t PendingPasswords() const { return passwords_.size(); }
  size_t PendingAnswers() const { return answers_.size() + three_way_answers_.size(); }

  // --- UserPrompts ----------------------------------------------------------------------------
  bool ShowInfo(std::string_view text) override {
    calls_.emplace_back(Kind::Info, std::string(text));
    return true;
  }
  void ShowTyped(std::string_view text, text::MessageType type, int size = 0) override {
    Call call(Kind::Typed, std::string(text));
    call.type = type;
    call.size = size;
    calls_.push_back(std::move(call));
  }
  bool AskQuestion(std::string_view text, int kind = 1) override {
    Call call(Kind::Question, std::string(text));
    call.size = kind;
    calls_.push_back(std::move(call));
    if (answers_.empty()) return false;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  text::Answer AskYesNoCancel(std::string_view text, int kind = 1) override {
    Call call(Kind::ThreeWayQuestion, std::string(text));
    call.size = kind;
    calls_.push_back(std::move(call));
    if (three_way_answers_.empty()) return text::Answer::Cancel;
    const text::Answer answer = three_way_answers_.front();
    three_way_answers_.pop_front();
    return answer;
  }
  std::optional<std::string> AskPassword(std::string_view caption, std::string_view hint) override {
    Call call(Kind::Password, std::string(caption));
    call.hint = std::string(hint);
    calls_.push_back(std::move(call));
    if (passwords_.empty()) return std::nullopt;
    auto input = std::move(passwords_.front());
    passwords_.pop_front();
    return input;
  }
  void ShowWait(bool show, std::string_view message) override {
    Call call(Kind::Wait, std::string(message));
    call.show = show;
    calls_.push_back(std::move(call));
  }

 private:
  std::vector<Call> calls_;
  std::deque<bool> answers_;
  std::deque<text::Answer> three_way_answers_;
  std::deque<std::optional<std::string>> passwords_;
};

}  // namespace mirvo::testing
