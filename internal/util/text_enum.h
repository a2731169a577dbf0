#pragma once

// Enumerations stored and shown as text (roles, statuses). A type takes part by declaring, next
// to it (found by argument-dependent lookup):
//
//   std::string_view ToText(E value);                                // stored and shown text
//   std::optional<E> FromText(std::string_view text, std::type_identity<E>);  // nullopt: unknown
//
// Field tables then write such a member as its text in JSON and in statement parameters, and a
// row reader parses the column, failing on a text that names no value.

#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>

namespace korvel::util {

template <class T>
concept TextEnum = std::is_enum_v<T> && requires(T value, std::string_view text) {
  { ToText(value) } -> std::convertible_to<std::string_view>;
  { FromText(text, std::type_identity<T>{}) } -> std::same_as<std::optional<T>>;
};

// The value that `text` names, or nullopt.
template <TextEnum T>
std::optional<T> ParseText(std::string_view text) {
  return FromText(text, std::type_identity<T>{});
}

}  // namespace korvel::util
