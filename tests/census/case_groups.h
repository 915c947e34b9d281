// Named groups of cases, one parameterised GoogleTest test per group: the
// groups' names in table order, and each as a test name.
#ifndef CENSUS_TESTS_CENSUS_CASE_GROUPS_H
#define CENSUS_TESTS_CENSUS_CASE_GROUPS_H

#include <ctype.h>

#include <map>
#include <string>
#include <vector>

namespace census_cases {

template <typename Case>
std::vector<std::string> group_names(const std::map<std::string, std::vector<Case>>& groups) {
  std::vector<std::string> names;
  for (const auto& group : groups) names.push_back(group.first);
  return names;
}

// For INSTANTIATE_TEST_SUITE_P: a group's name with every character that is
// no letter or digit as "_".
struct GroupTestName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name;
    for (char c : info.param) name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
  }
};

}  // namespace census_cases

#endif
