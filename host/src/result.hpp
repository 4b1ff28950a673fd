// A value or the text of what went wrong; failures cross the bridge as text, so
// no exception is thrown across it.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tabrix {

template <class T>
struct Result {
  std::optional<T> value;  // absent on failure
  std::string error;

  bool ok() const { return value.has_value(); }
};

template <class T>
Result<T> success(T value) {
  return Result<T>{std::optional<T>(std::move(value)), {}};
}

struct Failure {
  std::string error;
  template <class T>
  operator Result<T>() && { return Result<T>{std::nullopt, std::move(error)}; }
};

inline Failure failure(std::string error) { return Failure{std::move(error)}; }

}  // namespace tabrix
