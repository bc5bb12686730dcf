// SPDX-License-Identifier: GPL-3.0-or-later
// What an operation that can fail gives back: its value, or an error with a code and a text.
//
// Every operation below the windows that can fail returns a Result<T> (Result<> when there is
// no value): no bool with an out-parameter, no -1, no error() member to ask afterwards. An
// error's code says what went wrong, in the terms of the operation that gives it (an enum of
// its own, or SQLite's result code); its text says why, in words a user may be shown. An
// operation whose errors must say more (the file they concern) gives an error type of its own
// with a code and a text among its fields (FileError, text/TextFile.h). Exceptions are left
// for memory running out.
//
//   Result<QString> r = readTextFile(path);
//   if (!r) return showFileError(this, r.error().message());
//   use(r.value());
//
// The type holds a QString, so it lives here rather than in the platform layer, which has no
// Qt and whose failures carry no text of their own.
#pragma once

#include <QString>

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace norvik {

struct Error {
  int code = 0;  // what went wrong, in the terms of the operation that failed
  QString text;  // why
};

// A value of type T or an error of type E.
template <class T, class E>
class [[nodiscard]] Expected {
  static_assert(!std::is_same_v<std::decay_t<T>, std::decay_t<E>>, "a value that is no error");

 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Expected(E error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return v_.index() == 0; }
  // Not for a value that is a bool itself, where `if (r)` would read as the value.
  explicit operator bool() const requires(!std::is_same_v<T, bool>) { return ok(); }

  // The value of a result that is ok(): asked of an error it is undefined, as of
  // std::expected (and caught by the assertion in a debug build).
  T& value() & {
    assert(ok());
    return *std::get_if<0>(&v_);
  }
  const T& value() const& {
    assert(ok());
    return *std::get_if<0>(&v_);
  }
  T&& value() && {
    assert(ok());
    return std::move(*std::get_if<0>(&v_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  // The value, or `other` for an error.
  T valueOr(T other) const& { return ok() ? *std::get_if<0>(&v_) : std::move(other); }

  // The error of a result that is not ok().
  const E& error() const {
    assert(!ok());
    return *std::get_if<1>(&v_);
  }

 private:
  std::variant<T, E> v_;
};

// Success without a value, or an error.
template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(E error) : error_(std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const E& error() const {
    assert(!ok());
    return *error_;
  }

 private:
  std::optional<E> error_;
};

template <class T = void>
using Result = Expected<T, Error>;

}  // namespace norvik
