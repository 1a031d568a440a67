/*
 * Holds either a value or an error text, and aborts through QN_CHECK when the side that isn't
 * there is read. Callers therefore test ok() before they call value() or error().
 */
#pragma once
// The one result type of the project: a value, or an error text to log.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "engine/core/check.h"

namespace qn {

struct Error {
  std::string text;
};

inline Error make_error(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, so a function can return a plain value or make_error(...)
  // directly.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    QN_CHECK(ok(), "Result::value on an error");
    return std::get<0>(v_);
  }
  const T& value() const& {
    QN_CHECK(ok(), "Result::value on an error");
    return std::get<0>(v_);
  }
  // Chosen for an rvalue Result: the value can be moved out, and ok() stays true afterwards
  // because the variant keeps its index.
  T&& value() && {
    QN_CHECK(ok(), "Result::value on an error");
    return std::get<0>(std::move(v_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const {
    QN_CHECK(!ok(), "Result::error on a value");
    return std::get<1>(v_).text;
  }

 private:
  std::variant<T, Error> v_;
};

// Success carries nothing.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : err_(std::move(error.text)) {}

  bool ok() const { return !err_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const {
    QN_CHECK(!ok(), "Result::error on a value");
    return *err_;
  }

 private:
  // Empty means success; an error with an empty text still counts as a failure.
  std::optional<std::string> err_;
};

using Status = Result<void>;

}  // namespace qn
