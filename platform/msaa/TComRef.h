#pragma once
// An owning reference to a COM object: releases it when it goes. Any thread the object allows.

#include <utility>

template <typename T> class TComRef {
public:
    TComRef() = default;
    // Takes over a reference the caller holds.
    explicit TComRef(T* Object) : object_(Object) {}
    TComRef(const TComRef&) = delete;
    TComRef& operator=(const TComRef&) = delete;
    TComRef(TComRef&& Other) noexcept : object_(std::exchange(Other.object_, nullptr)) {}
    TComRef& operator=(TComRef&& Other) noexcept
    {
        std::swap(object_, Other.object_);
        return *this;
    }
    ~TComRef()
    {
        if (object_ != nullptr) object_->Release();
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Where a function that hands out a reference puts it; drops the one held.
    T** Put()
    {
        *this = TComRef();
        return &object_;
    }

private:
    T* object_ = nullptr;
};
