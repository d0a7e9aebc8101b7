// The download layer where the shared libcurl cannot be opened (built with a library name
// that does not exist): every download fails and says why, and no address is blamed for it.
#include <gtest/gtest.h>

#include "net/fetch_group.h"
#include "net/page_fetch.h"

namespace brenvik {
namespace {

TEST(WithoutLibcurl, EveryDownloadSaysTheLibraryCouldNotBeSetUp) {
  for (const char* address : {"http://127.0.0.1:9/playerDetail.php?name=x", "https://stats.example/"}) {
    const FetchResult alone = Download(address);
    EXPECT_EQ(alone.failure, FetchFailure::kOther) << address;
    EXPECT_NE(alone.reason.find("libcurl"), std::string::npos) << alone.reason;
    EXPECT_TRUE(alone.body.empty());

    FetchGroup group;
    const FetchGroup::Ticket ticket = group.Start(address);
    group.Wait(std::chrono::milliseconds(100));
    const FetchResult grouped = group.TakeResult(ticket);
    EXPECT_EQ(grouped.failure, FetchFailure::kOther) << address;
    EXPECT_EQ(grouped.reason, alone.reason);
  }
  // What is no address stays so.
  EXPECT_EQ(Download("").failure, FetchFailure::kNotSent);
}

}  // namespace
}  // namespace brenvik
