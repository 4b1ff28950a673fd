// RAII for GObject references: a Ref owns one reference; copying takes another,
// so a Ref can ride in a std::function.
#pragma once

#include <utility>

#include <glib-object.h>

namespace tabrix {

template <class T>
class Ref {
 public:
  Ref() = default;
  // Adopts a reference the caller already owns (a "transfer full" return).
  static Ref adopt(T* object) { return Ref(object); }
  // Takes a new reference to an object owned elsewhere.
  static Ref share(T* object) { return Ref(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }

  Ref(const Ref& other) : object_(other.object_ ? static_cast<T*>(g_object_ref(other.object_)) : nullptr) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit Ref(T* object) : object_(object) {}
  T* object_ = nullptr;
};

}  // namespace tabrix
