#pragma once
// An allocator whose containers leave new elements of trivial types uninitialised. Inference
// buffers are always written whole before they are read; zeroing them first costs a single-threaded
// pass over up to hundreds of megabytes, and the pages are then first touched by that pass instead
// of by the parallel writers that fill them.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class UninitialisedAllocator : public std::allocator<T> {
public:
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };

    UninitialisedAllocator() noexcept = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    // Value-initialisation (resize, the size constructor) becomes default-initialisation.
    template <typename U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const UninitialisedAllocator<T>&, const UninitialisedAllocator<U>&) noexcept {
    return true;
}
