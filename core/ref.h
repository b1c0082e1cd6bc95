// Ref<T>: one counted reference on an Object (core/object.h), held for as
// long as the Ref holds the object and given back by its destructor.
//
//   Ref<Font> font;                  // null
//   font.reset(f);                   // references f, then releases the old font
//   Ref<TileMap> m = Ref<TileMap>::adopt(new TileMap(...));  // takes over the count of 1
//
// Every store references the new object before it releases the old one,
// and the member already holds the new object when the old one goes, so
// storing the object a Ref already holds keeps it alive, and a release that
// ends in a chain of destructors reaching back to this Ref finds it holding
// its new value. A Ref made from a raw pointer takes a reference of its
// own; `adopt` takes over one the caller holds (an object fresh from `new`,
// or a loader's result), and `detach` hands the held reference back to the
// caller without releasing it.
//
// Properties are copied as bytes, so a script property over a Ref is a
// getter and a setter (ZGETSET) on the raw pointer, not a ZPROPERTY.
#pragma once

#include <cstddef>
#include <type_traits>

#include "core/object.h"

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // References p (null holds nothing).
    explicit Ref(T* p) : p_(p) {
        if (p_) p_->reference();
    }
    Ref(const Ref& other) : Ref(other.p_) {}
    Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : p_(other.detach()) {}
    ~Ref() { reset(); }

    Ref& operator=(const Ref& other) {
        reset(other.p_);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            T* old = p_;
            p_ = other.p_;
            other.p_ = nullptr;
            if (old) old->release();
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // References p (may be null or the object already held), stores it,
    // then releases the object held before.
    void reset(T* p = nullptr) {
        if (p) p->reference();
        T* old = p_;
        p_ = p;
        if (old) old->release();
    }

    // A Ref that takes over a reference the caller already holds on p.
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Gives the held reference to the caller, unreleased; the Ref is null.
    T* detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) {
    return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const Ref<T>& a, const Ref<U>& b) {
    return a.get() != b.get();
}
template <class T, class U>
bool operator==(const Ref<T>& a, U* b) {
    return a.get() == b;
}
template <class T, class U>
bool operator==(U* a, const Ref<T>& b) {
    return a == b.get();
}
template <class T, class U>
bool operator!=(const Ref<T>& a, U* b) {
    return a.get() != b;
}
template <class T, class U>
bool operator!=(U* a, const Ref<T>& b) {
    return a != b.get();
}
template <class T>
bool operator==(const Ref<T>& a, std::nullptr_t) {
    return !a;
}
template <class T>
bool operator==(std::nullptr_t, const Ref<T>& a) {
    return !a;
}
template <class T>
bool operator!=(const Ref<T>& a, std::nullptr_t) {
    return static_cast<bool>(a);
}
template <class T>
bool operator!=(std::nullptr_t, const Ref<T>& a) {
    return static_cast<bool>(a);
}
