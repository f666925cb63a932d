// An owning pointer to one reference of a COM object (a Direct3D texture, buffer, shader, device
// or the Direct3D object itself): the reference is released when the pointer is destroyed, reset
// or written again, so no early return leaks it and no release is written by hand. Move-only: a
// reference changes hands, it is never copied by accident. Works for any type with AddRef and
// Release, so it needs no Windows header itself. Header only; the thread that owns the object.
#pragma once

template <typename T>
class ComPtr {
  public:
    ComPtr() = default;
    // Takes over the one reference `object` carries (it is not AddRef'd).
    explicit ComPtr(T* object) : object_(object) {}
    ComPtr(ComPtr&& other) noexcept : object_(other.Detach()) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { Reset(); }

    // A second owner of an object someone else holds too: takes a reference of its own.
    static ComPtr Share(T* object) {
        if (object != nullptr)
            object->AddRef();
        return ComPtr(object);
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Releases the held reference, if any, and takes over `object`'s.
    void Reset(T* object = nullptr) {
        T* old = object_;
        object_ = object;
        if (old != nullptr)
            old->Release();
    }
    // For a creating call's out parameter: releases what is held first, so writing a new object
    // over an old one cannot leak it.
    T** Put() {
        Reset();
        return &object_;
    }
    // Gives the reference to the caller, who then releases it; the pointer is left empty.
    T* Detach() {
        T* object = object_;
        object_ = nullptr;
        return object;
    }

  private:
    T* object_ = nullptr;
};
