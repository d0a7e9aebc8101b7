// An environment for the lookup's site choice made of a map: a name the map lacks is not set.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "lookup/site.h"

namespace brenvik::testing {

inline Environment Env(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> const char* {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  };
}

}  // namespace brenvik::testing
