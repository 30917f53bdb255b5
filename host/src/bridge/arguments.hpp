#pragma once
// The arguments of one bridge operation, declared as a type: the checks the
// dispatcher runs before the operation are made from the same declaration
// the operation's handler reads through. A handler reads an argument with
// arg<"name">(args); a name its row does not declare does not compile, and
// what it reads has the type the check guaranteed.
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "common/result.hpp"

namespace tolvane::bridge {

using Json = nlohmann::json;

enum class ArgType { String, Boolean, Array, Any };

struct ArgRule {
  const char* name;
  ArgType type;
  bool required;
};

// Checks args (a JSON object, or null for "no arguments") against rules;
// the failure text names the operation and the argument. An argument that
// is null counts as absent, except for a required one of any type, where
// null is a value.
Status check_args(std::string_view op, const Json& args, const ArgRule* rules, std::size_t count);

// The checks' failure texts, for a road that reads an operation's arguments
// elsewhere (the document route's query), so that the page shows the same
// message whichever road a call took.
std::string missing_argument(std::string_view op, std::string_view name);
std::string wrong_argument_type(std::string_view op, std::string_view name, ArgType type);

// An argument name as a template argument.
template <std::size_t N>
struct ArgName {
  char text[N]{};
  constexpr ArgName(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

template <ArgName Name, ArgType Type, bool Required>
struct Arg {
  static constexpr std::string_view name = Name.view();
  static constexpr ArgType type = Type;
  static constexpr bool required = Required;
  static constexpr ArgRule rule{Name.text, Type, Required};
};

template <ArgName N>
using Text = Arg<N, ArgType::String, true>;
template <ArgName N>
using MaybeText = Arg<N, ArgType::String, false>;
template <ArgName N>
using Flag = Arg<N, ArgType::Boolean, true>;
template <ArgName N>
using MaybeFlag = Arg<N, ArgType::Boolean, false>;
template <ArgName N>
using List = Arg<N, ArgType::Array, true>;
template <ArgName N>
using MaybeList = Arg<N, ArgType::Array, false>;
template <ArgName N>
using Value = Arg<N, ArgType::Any, true>;  // any JSON value, null included
template <ArgName N>
using MaybeValue = Arg<N, ArgType::Any, false>;

// The checked arguments of one call; only valid once check_args with
// rules has passed.
template <class... A>
class Args {
 public:
  static constexpr std::array<ArgRule, sizeof...(A)> rules{A::rule...};

  explicit Args(const Json& args) : args_(args) {}

  // Required text: the string; optional text: the string or nothing. Flags
  // the same with bool; lists and values: the JSON value, or a null pointer
  // when an optional one is absent.
  template <class One>
  decltype(auto) get() const {
    const Json* v = find(One::name);
    if constexpr (One::type == ArgType::String) {
      if constexpr (One::required) return v->template get_ref<const std::string&>();
      else return v ? std::optional<std::string>(v->template get<std::string>()) : std::nullopt;
    } else if constexpr (One::type == ArgType::Boolean) {
      if constexpr (One::required) return v->template get<bool>();
      else return v ? std::optional<bool>(v->template get<bool>()) : std::nullopt;
    } else {
      if constexpr (One::required) return static_cast<const Json&>(*v);
      else return v;
    }
  }

 private:
  const Json* find(std::string_view name) const {
    if (!args_.is_object()) return nullptr;
    const auto it = args_.find(name);
    if (it == args_.end() || (it->is_null() && !is_required_any(name))) return nullptr;
    return &*it;
  }
  static constexpr bool is_required_any(std::string_view name) {
    return ((A::name == name && A::type == ArgType::Any && A::required) || ...);
  }

  const Json& args_;
};

// The position of the argument named N among A (their count when none is).
template <ArgName N, class... A>
consteval std::size_t arg_index() {
  std::size_t i = 0;
  (void)((A::name == N.view() ? false : (++i, true)) && ...);
  return i;
}

// The argument named N of checked arguments; N must be one its row declares.
template <ArgName N, class... A>
decltype(auto) arg(const Args<A...>& args) {
  static_assert(((A::name == N.view()) || ...), "the operation's row does not declare this argument");
  return args.template get<std::tuple_element_t<arg_index<N, A...>(), std::tuple<A...>>>();
}

}  // namespace tolvane::bridge
