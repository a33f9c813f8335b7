// Move-only owners of a kernel handle and of a mapped view (null and INVALID_HANDLE_VALUE
// are both "none"). Owned by the channel object that made them (Network.dll's or the game
// program's side), used by one thread at a time; the handle is closed and the view unmapped
// when the owner goes or resets them. Kept apart from utility/ScopedHandle.h: the channel is
// built into host modules and game programs that do not link the client utility library.
#pragma once

#include <windows.h>

namespace Ombra {
namespace GameChannel {

class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(ScopedHandle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            h_ = other.h_;
            other.h_ = nullptr;
        }
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE Get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void Reset() {
        if (h_) CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_;
};

class ScopedView {
public:
    explicit ScopedView(void* view = nullptr) : view_(static_cast<uint8_t*>(view)) {}
    ~ScopedView() { Reset(); }
    ScopedView(const ScopedView&) = delete;
    ScopedView& operator=(const ScopedView&) = delete;
    uint8_t* Get() const { return view_; }
    void Reset(void* view = nullptr) {
        if (view_) UnmapViewOfFile(view_);
        view_ = static_cast<uint8_t*>(view);
    }

private:
    uint8_t* view_;
};

}  // namespace GameChannel
}  // namespace Ombra
