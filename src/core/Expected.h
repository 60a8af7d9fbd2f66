/*
 * Holds either a T or an E in one variant, with index 0 for the value and index 1 for the error. A
 * function returns a plain T to succeed, or unexpected(error) to fail, through the two implicit
 * constructors. Callers test has_value() or the bool conversion before reading.
 */
#pragma once

// A value or the error that kept it from being made.

#include <utility>
#include <variant>

namespace quarn {

template <typename E>
struct Unexpected {
    E error;
};

template <typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error)
{
    return {std::forward<E>(error)};
}

template <typename T, typename E>
class [[nodiscard]] Expected {
public:
    Expected(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    template <typename G>
    Expected(Unexpected<G> failure)
        : m_state(std::in_place_index<1>, std::move(failure.error))
    {
    }

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Reading the side that is not held throws std::bad_variant_access, as std::get does.
    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const E& error() const { return std::get<1>(m_state); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    bool operator==(const Expected&) const = default;

private:
    std::variant<T, E> m_state;
};

} // namespace quarn
