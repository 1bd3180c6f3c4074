#pragma once
// Root of the object model: every interface derives virtually from IInterface,
// objects carry an intrusive reference count, Ptr<T> holds one reference and
// interface queries are run-time casts between the interfaces of one object.

#include <atomic>
#include <cstddef>
#include <utility>

namespace vt {

struct IInterface {
  virtual void AddRef() noexcept = 0;
  virtual void Release() noexcept = 0;
  virtual int RefCount() const noexcept = 0;

 protected:
  virtual ~IInterface() = default;
  template <class>
  friend class Ptr;
};

// Intrusive smart pointer over any interface of the object model.
template <class T>
class Ptr {
 public:
  Ptr() noexcept = default;
  Ptr(std::nullptr_t) noexcept {}
  Ptr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  Ptr(const Ptr& o) noexcept : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(const Ptr<U>& o) noexcept : p_(o.get()) {
    if (p_) p_->AddRef();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(Ptr<U>&& o) noexcept : p_(o.detach()) {}
  ~Ptr() {
    if (p_) p_->Release();
  }

  Ptr& operator=(const Ptr& o) noexcept {
    Ptr(o).swap(*this);
    return *this;
  }
  Ptr& operator=(Ptr&& o) noexcept {
    Ptr(std::move(o)).swap(*this);
    return *this;
  }
  Ptr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  void reset() noexcept {
    T* p = p_;
    p_ = nullptr;
    if (p) p->Release();
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Hands the reference over to the caller.
  T* detach() noexcept {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void swap(Ptr& o) noexcept { std::swap(p_, o.p_); }

  // Interface query: the same object seen through another interface, or nil.
  template <class U>
  Ptr<U> as() const noexcept {
    return Ptr<U>(p_ ? dynamic_cast<U*>(p_) : nullptr);
  }

 private:
  T* p_ = nullptr;
};

template <class T, class U>
bool operator==(const Ptr<T>& a, const Ptr<U>& b) noexcept {
  return static_cast<const void*>(dynamic_cast<const IInterface*>(a.get())) ==
         static_cast<const void*>(dynamic_cast<const IInterface*>(b.get()));
}
template <class T>
bool operator==(const Ptr<T>& a, std::nullptr_t) noexcept {
  return !a;
}

// Interface query on a raw pointer.
template <class U, class T>
Ptr<U> Query(T* p) noexcept {
  return Ptr<U>(p ? dynamic_cast<U*>(p) : nullptr);
}
template <class U, class T>
Ptr<U> Query(const Ptr<T>& p) noexcept {
  return p.template as<U>();
}
template <class U, class T>
bool Supports(const Ptr<T>& p, Ptr<U>* out = nullptr) noexcept {
  Ptr<U> r = p.template as<U>();
  bool ok = static_cast<bool>(r);
  if (out) *out = std::move(r);
  return ok;
}

// Reference-counted implementation of IInterface; the object frees itself
// when the last reference goes.
class TInterfacedObject : public virtual IInterface {
 public:
  void AddRef() noexcept override { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept override {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int RefCount() const noexcept override { return refs_.load(std::memory_order_relaxed); }

 protected:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) : IInterface() {}
  TInterfacedObject& operator=(const TInterfacedObject&) { return *this; }
  ~TInterfacedObject() override = default;

 private:
  std::atomic<int> refs_{0};
};

// Creates a reference-counted object and hands out its first reference.
template <class T, class... Args>
Ptr<T> Make(Args&&... args) {
  return Ptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace vt
