#pragma once
// One visitor out of several lambdas, for std::visit.

namespace quillmere::core {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace quillmere::core
