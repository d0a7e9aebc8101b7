// A suite of window tests against the sample site, started once for all the suite's tests in
// the test program itself (site_).
//
// Threads: the tests' thread; the site answers on threads of its own.
#pragma once

#include <gtest/gtest.h>

#include "demo/sample_site.h"

namespace brenvik::win::testing {

class SampleSiteSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new demo::SampleSite();
    ASSERT_TRUE(site_->Start());
  }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }

  static inline demo::SampleSite* site_ = nullptr;
};

}  // namespace brenvik::win::testing
