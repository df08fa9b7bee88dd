// The ordered batch the tool and the module share: results in input order
// whatever order the workers finish in, never more than `ahead` items past
// the consumer (nor past the weight of the results waiting), and workers
// that stop when the batch goes early.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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

TEST(Batch, WeighedResultsBoundTheLeadAndTheAwaitedItemAlwaysRuns) {
  // The consumer is slow, so finished results pile up: the lead of 1000
  // items would let every item run; their weight stops the workers first.
  struct Case {
    std::uint64_t weight, limit;
    std::size_t most_lead;  // the results the weight allows, then one item in hand per thread
  } cases[] = {
      {10, 25, 3 + 4},
      // Heavier than the limit alone: still one at a time, never stuck.
      {1000, 10, 1 + 4},
  };
  for (const Case& c : cases) {
    constexpr std::size_t kItems = 60;
    std::atomic<std::size_t> consumed{0}, furthest_lead{0};
    quilvane::OrderedBatch<std::uint64_t> batch(
        kItems, 4, 1000, c.limit, [](const std::uint64_t& w) { return w; },
        [&] {
          return [&](std::size_t i) {
            const std::size_t lead = i - std::min(i, consumed.load());
            for (std::size_t seen = furthest_lead.load(); lead > seen && !furthest_lead.compare_exchange_weak(seen, lead);) {
            }
            return c.weight;
          };
        });
    std::size_t got = 0;
    while (auto r = batch.Next()) {
      EXPECT_EQ(*r, c.weight);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      ++got;
      ++consumed;
    }
    EXPECT_EQ(got, kItems) << c.limit;
    EXPECT_LE(furthest_lead.load(), c.most_lead) << c.limit;
    EXPECT_GE(furthest_lead.load(), 1u) << c.limit;  // the workers did run ahead of the consumer
  }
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

TEST(Batch, QuickItemsUnderATightLeadLoseNoWakeUp) {
  // Each freed place wakes one waiting worker and each result the consumer
  // alone: a wake-up lost here leaves a worker waiting for good (a hang).
  for (const std::size_t ahead : {1u, 2u, 5u}) {
    quilvane::OrderedBatch<std::size_t> batch(20000, 8, ahead, [] { return [](std::size_t i) { return i; }; });
    std::size_t expected = 0;
    while (auto r = batch.Next()) ASSERT_EQ(*r, expected++);
    EXPECT_EQ(expected, 20000u) << ahead;
  }
}

TEST(Batch, AWorkerCanCallTheConsumerToItsTick) {
  // Wake has the waiting consumer run its tick, where it answers what the
  // worker asked for; the worker waits for that answer.
  std::mutex m;
  std::condition_variable answered;
  std::size_t asked = 0, given = 0;
  quilvane::OrderedBatch<std::size_t>* self = nullptr;
  std::atomic<bool> ready{false};
  quilvane::OrderedBatch<std::size_t> batch(50, 3, 4, [&] {
    while (!ready) std::this_thread::yield();
    return [&](std::size_t i) {
      std::unique_lock lock(m);
      ++asked;
      lock.unlock();
      self->Wake();
      lock.lock();
      answered.wait(lock, [&] { return given >= asked; });
      return i;
    };
  });
  self = &batch;
  ready = true;
  std::size_t expected = 0;
  const auto tick = [&](std::size_t, std::size_t) {
    std::lock_guard lock(m);
    given = asked;
    answered.notify_all();
  };
  while (auto r = batch.Next(tick)) {
    ASSERT_EQ(*r, expected++);
    tick(0, 0);  // what is asked while the consumer is away is answered as it leaves
  }
  EXPECT_EQ(expected, 50u);
}

// No threads: every item runs on the consumer's thread, one worker for all,
// each item when Next asks for it.
TEST(Batch, NoThreadsRunsTheItemsOnTheConsumersThread) {
  const std::thread::id consumer = std::this_thread::get_id();
  std::vector<std::thread::id> ran_on;
  std::size_t started = 0;
  int workers_made = 0;
  quilvane::OrderedBatch<std::size_t> batch(3, 0, 4, [&] {
    ++workers_made;
    return [&](std::size_t i) {
      ran_on.push_back(std::this_thread::get_id());
      ++started;
      return i + 10;
    };
  });
  EXPECT_EQ(started, 0u);
  for (std::size_t i = 0; i < 3; ++i) {
    auto r = batch.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, i + 10);
    EXPECT_EQ(started, i + 1);  // nothing runs ahead
  }
  EXPECT_FALSE(batch.Next());
  EXPECT_EQ(workers_made, 1);
  ASSERT_EQ(ran_on.size(), 3u);
  for (const auto& id : ran_on) EXPECT_EQ(id, consumer);
}

TEST(Batch, AnEmptyBatchEndsAtOnce) {
  quilvane::OrderedBatch<int> batch(0, 4, 8, [] { return [](std::size_t) { return 0; }; });
  EXPECT_FALSE(batch.Next());
}

}  // namespace
