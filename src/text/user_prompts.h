// What logic asks of the user: message boxes, questions, password and text entry, the wait
// window. The Qt layer implements it with real dialogs; tests use a scripted fake. Texts arrive
// already looked up in the message catalogue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvo::text {

// Kinds of message boxes: title "Informace", "Upozornění", "Chyba" (3 is an error too).
enum class MessageType { Info = 0, Warning = 1, Error = 2, Error3 = 3 };

// The answers of a three-way question: "Ano", "Ne", "Zrušit".
enum class Answer { Yes, No, Cancel };

// Sizes of typed boxes: 0 default, 1: 480 x 200, 2: 540 x 200, 3: 540 x 250.
// Question kinds: 1: 480 x 200, 2: 480 x 300, 3: 580 x 400, 4: 580 x 200.
class UserPrompts {
 public:
  virtual ~UserPrompts() = default;

  // "Informace": true when the user confirmed the box (OK or Enter), false when it was closed
  // otherwise (Esc, the window's close button).
  virtual bool ShowInfo(std::string_view text) = 0;
  virtual void ShowTyped(std::string_view text, MessageType type, int size = 0) = 0;
  // "Potvrzení": true when the user answered yes / OK.
  virtual bool AskQuestion(std::string_view text, int kind = 1) = 0;
  // "Potvrzení" with "Ano", "Ne" and "Zrušit"; closing the box is "Zrušit".
  virtual Answer AskYesNoCancel(std::string_view text, int kind = 1) = 0;
  // A secret (the "Autorizace" dialog): nullopt when cancelled.
  virtual std::optional<std::string> AskPassword(std::string_view caption, std::string_view hint) = 0;
  // The wait window; `show` false closes it.
  virtual void ShowWait(bool show, std::string_view message) = 0;
};

}  // namespace mirvo::text
