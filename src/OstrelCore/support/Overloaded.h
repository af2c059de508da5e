#pragma once

namespace ostrel {

// One visitor from several lambdas, for std::visit.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Clang before 17 does not deduce aggregate template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace ostrel
