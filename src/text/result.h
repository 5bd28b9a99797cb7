// Result types for operations that can fail with a message for the user or the log.
// An operation returns Status or Result<T>; nothing throws across a subsystem. Both must be looked
// at: a failure that nobody reads is a failure reported as success.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace mirvo {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  // A failure always says what failed; an empty text becomes kUnexplainedFailure.
  static Status Error(std::string message) {
    Status s;
    s.failed_ = true;
    s.message_ = message.empty() ? std::string(kUnexplainedFailure) : std::move(message);
    return s;
  }
  static constexpr const char* kUnexplainedFailure = "Operace se nezdařila.";
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return message_; }

 private:
  bool failed_ = false;
  std::string message_;
};

// Either a value or a failure with its message, never neither: a Status that says "ok" given in
// place of a value is turned into a failure, since there is no value to hand out.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Status error)                            // NOLINT: implicit by design
      : error_(error.ok() ? Status::Error({}) : std::move(error)) {}
  static Result Error(std::string message) { return Result(Status::Error(std::move(message))); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  const std::string& message() const { return error_.message(); }
  Status status() const { return ok() ? Status::Ok() : error_; }

 private:
  std::optional<T> value_;
  Status error_;
};

}  // namespace mirvo
