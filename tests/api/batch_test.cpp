// The ordered batch the tool and the module share: results in input order
// whatever order the workers finish in, never more than `ahead` items past
// the consumer, and workers that stop when the batch goes early.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <quilvane/run.h>

namespace {

TEST(Batch, ResultsComeInInputOrderAndWorkersStayWithinTheirLead) {
  constexpr std::size_t kItems = 400, kAhead = 6;
  std::atomic<std::size_t> consumed{0}, furthest_lead{0};
  std::atomic<int> workers_made{0};
  quilvane::OrderedBatch<std::size_t> batch(kItems, 4, kAhead, [&] {
    ++workers_made;
    return [&](std::size_t i) {
      const std::size_t lead = i - std::min(i, consumed.load());
      for (std::size_t seen = furthest_lead.load(); lead > seen && !furthest_lead.compare_exchange_weak(seen, lead);) {
      }
      // Later items often finish first.
      std::this_thread::sleep_for(std::chrono::microseconds((kItems - i) % 7 * 50));
      return i * 3;
    };
  });
  std::vector<std::size_t> got;
  while (auto r = batch.Next()) {
    got.push_back(*r);
    ++consumed;
  }
  ASSERT_EQ(got.size(), kItems);
  for (std::size_t i = 0; i < kItems; ++i) EXPECT_EQ(got[i], i * 3) << i;
  EXPECT_LE(furthest_lead.load(), kAhead);
  EXPECT_EQ(workers_made.load(), 4);
  EXPECT_FALSE(batch.Next());
}

TEST(Batch, ABatchLeftEarlyStopsItsWorkers) {
  std::atomic<std::size_t> ran{0};
  {
    quilvane::OrderedBatch<int> batch(100000, 3, 8, [&] {
      return [&](std::size_t) {
        ++ran;
        return 1;
      };
    });
    ASSERT_TRUE(batch.Next());
  }
  // Each worker finishes the item in hand; none goes past the lead.
  EXPECT_LE(ran.load(), 1u + 8u + 3u);
}

TEST(Batch, ProgressIsToldWhileTheConsumerWaits) {
  std::vector<std::size_t> told;
  quilvane::OrderedBatch<int> batch(2, 2, 4, [] {
    return [](std::size_t i) {
      if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
      return static_cast<int>(i);
    };
  });
  auto first = batch.Next([&](std::size_t done, std::size_t) { told.push_back(done); });
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 0);
  EXPECT_FALSE(told.empty());
  EXPECT_EQ(*batch.Next(), 1);
  EXPECT_FALSE(batch.Next());
}

TEST(Batch, AnEmptyBatchEndsAtOnce) {
  quilvane::OrderedBatch<int> batch(0, 4, 8, [] { return [](std::size_t) { return 0; }; });
  EXPECT_FALSE(batch.Next());
}

}  // namespace
