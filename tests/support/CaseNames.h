// Names for the cases of table-driven tests: a case struct with a `name`
// prints as that name, and CaseName gives it to the test's instance, which
// keeps CTest's test names short and readable.
//
// The templates sit in the unnamed namespace, the one every test file keeps
// its case structs in, so that GoogleTest's unqualified PrintTo finds them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

template <typename Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace
