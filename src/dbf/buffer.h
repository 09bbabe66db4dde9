#pragma once

#include <memory>
#include <vector>

namespace dbf {

// An allocator that leaves new elements uninitialised, so that growing a byte buffer that is about to be
// filled from a file (or overwritten key by key) does not first clear it.
template <typename T, typename A = std::allocator<T>>
class DefaultInitAllocator : public A {
public:
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U, typename std::allocator_traits<A>::template rebind_alloc<U>>;
    };
    using A::A;

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        std::allocator_traits<A>::construct(static_cast<A&>(*this), p, std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<char, DefaultInitAllocator<char>>;

} // namespace dbf
