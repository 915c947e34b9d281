// The process environment of a host: a NULL-terminated list of
// "name=value" strings, looked through in the list's order.
#ifndef CENSUS_PLATFORM_HOST_ENVIRONMENT_H
#define CENSUS_PLATFORM_HOST_ENVIRONMENT_H

#include "census/text.h"

namespace platform {

class Environment {
 public:
  using Text = census::CStringText;

  explicit Environment(const char* const* entries) : entries_(entries) {}

  bool find_entry(bool (&match)(Text&), Text& value) const {
    for (const char* const* entry = entries_; entry != nullptr && *entry != nullptr; ++entry) {
      Text text(*entry);
      if (match(text)) {
        value = text;
        return true;
      }
    }
    return false;
  }

 private:
  const char* const* entries_;
};

}  // namespace platform

#endif
