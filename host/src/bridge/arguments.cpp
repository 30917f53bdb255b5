/*
 * Checks a call's JSON arguments against its rules and words the refusals. check_args goes through
 * the rules in order and stops at the first one broken, so a failure names one argument. Args::get
 * reads required arguments without testing for absence, so it relies on a pass here.
 */
#include "bridge/arguments.hpp"

namespace tolvane::bridge {
namespace {

const char* type_name(ArgType t) {
  switch (t) {
    case ArgType::String: return "a string";
    case ArgType::Boolean: return "a boolean";
    case ArgType::Array: return "an array";
    case ArgType::Any: return "a value";
  }
  return "a value";
}

bool has_type(const Json& v, ArgType t) {
  switch (t) {
    case ArgType::String: return v.is_string();
    case ArgType::Boolean: return v.is_boolean();
    case ArgType::Array: return v.is_array();
    case ArgType::Any: return true;
  }
  return false;
}

std::string invalid(std::string_view op, std::string_view why) {
  return "invalid arguments for " + std::string(op) + ": " + std::string(why);
}

}  // namespace

std::string missing_argument(std::string_view op, std::string_view name) {
  return invalid(op, "missing `" + std::string(name) + "`");
}

std::string wrong_argument_type(std::string_view op, std::string_view name, ArgType type) {
  return invalid(op, "`" + std::string(name) + "` must be " + type_name(type));
}

// Goes by the rules, not by the object's keys: an argument that no rule names is let through
// unmentioned.
Status check_args(std::string_view op, const Json& args, const ArgRule* rules, std::size_t count) {
  if (!args.is_null() && !args.is_object()) return fail(invalid(op, "expected an object"));
  for (std::size_t i = 0; i < count; ++i) {
    const ArgRule& s = rules[i];
    const bool given = args.is_object() && args.contains(s.name);
    // For {"x": null}, a required `x` of type Any is present, a required string is reported
    // missing, and an optional one is skipped.
    const bool present = given && (!args.at(s.name).is_null() || (s.required && s.type == ArgType::Any));
    if (!present) {
      if (s.required) return fail(missing_argument(op, s.name));
      continue;
    }
    if (!has_type(args.at(s.name), s.type)) return fail(wrong_argument_type(op, s.name, s.type));
  }
  return Done{};
}

}  // namespace tolvane::bridge
