/*
 * Keeps timers in a map keyed by id under one mutex, and their upcoming ticks in a min-heap of
 * time, id and generation. Arming or disabling a timer bumps its generation instead of searching
 * the heap, so older entries go stale and are dropped when they reach the top or when most of the
 * heap is stale. DeliverDue pops due ticks, fires those at or past the later of deadline and
 * postponement, reschedules, and runs copied callbacks after unlocking.
 */
#include "server/timers.h"

#include <time.h>

#include <algorithm>

#include "server/log.h"

namespace vidoria {

// roughNow_ falls back to a copy of now_, which works because now_ is declared, and so
// initialized, before it.
Timers::Timers(std::function<Clock::time_point()> now, Wake wake,
               std::function<Clock::time_point()> roughNow)
    : now_(std::move(now)),
      roughNow_(roughNow ? std::move(roughNow) : now_),
      wake_(std::move(wake)) {}

Timers::Clock::time_point Timers::CoarseNow() noexcept {
  // The steady clock is CLOCK_MONOTONIC; its coarse reading counts from the same start.
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return Clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

// Ids start at 1 and only grow, so a stopped id is not handed out again and its stale ticks cannot
// match a new timer. The timer starts disabled, with no tick in the heap.
TimerId Timers::Create(Callback callback) {
  std::lock_guard lock(mu_);
  TimerId id = nextId_++;
  timers_.try_emplace(id).first->second.callback = std::move(callback);
  return id;
}

void Timers::Enable(TimerId id, std::chrono::milliseconds interval, bool autoDisable,
                    bool autoDestroy, Callback callback) {
  Arm(id, interval, autoDisable, autoDestroy, &callback);
}

void Timers::Restart(TimerId id, std::chrono::milliseconds interval) {
  Arm(id, interval, false, false, nullptr);
}

void Timers::EnableJob(TimerId id, std::chrono::milliseconds interval, bool autoDisable,
                       bool autoDestroy, JobFactory makeJob, std::weak_ptr<JobQueue> queue) {
  // Kept as one callback, so that the far more numerous plain timers (one per connection) carry
  // no room for a job factory and a queue.
  Callback callback = [makeJob = std::move(makeJob), queue = std::move(queue)] {
    // The queue is held weakly: once it is gone, a firing tick does nothing and no job is made.
    if (auto target = queue.lock()) target->Post(makeJob());
  };
  Arm(id, interval, autoDisable, autoDestroy, &callback);
}

void Timers::Arm(TimerId id, std::chrono::milliseconds interval, bool autoDisable, bool autoDestroy,
                 Callback* callback) {
  // A zero period would tick without pause; like a system timer, round up to the shortest one.
  interval = std::max(interval, std::chrono::milliseconds(1));
  bool earliest = false;
  Clock::time_point at;
  {
    std::lock_guard lock(mu_);
    auto it = timers_.find(id);
    // An unknown id returns before anything changes, so the callback passed in is dropped.
    if (it == timers_.end()) return;
    Timer& t = it->second;
    const auto now = now_();
    t.enabled = true;
    t.autoDisable = autoDisable;
    t.autoDestroy = autoDestroy;
    t.interval = interval;
    t.deadline = now + interval;
    t.postponedTo.store(0, std::memory_order_relaxed);
    t.nextTick = now + interval;
    // Bumping the generation makes the timer's previous heap entry stale, so an armed timer keeps
    // one live tick however often it is re-armed.
    ++t.generation;
    if (callback != nullptr) t.callback = std::move(*callback);
    DropStaleTicks();
    CompactTicksIfMostlyStale();
    // Stale ticks were dropped just above, so the front is live; the new tick is compared before
    // it is pushed.
    earliest = ticks_.empty() || t.nextTick < ticks_.front().at;
    at = t.nextTick;
    PushTick({t.nextTick, id, t.generation});
  }
  // Wake runs after the lock is released, so it may call back into the registry.
  if (earliest && wake_) wake_(at);
}

void Timers::Reset(TimerId id) {
  std::lock_guard lock(mu_);
  auto it = timers_.find(id);
  if (it == timers_.end() || !it->second.enabled) return;
  // Only the deadline moves: the tick already in the heap keeps its time, and a tick before the
  // new deadline is then ignored.
  it->second.deadline = now_() + it->second.interval;
}

Timers::Postponement* Timers::PostponementOf(TimerId id) {
  std::lock_guard lock(mu_);
  auto it = timers_.find(id);
  // The pointer stays valid while the entry lives, since unordered_map nodes do not move when the
  // map rehashes.
  return it == timers_.end() ? nullptr : &it->second.postponedTo;
}

Timers::Clock::time_point Timers::DeadlineOf(const Timer& t) {
  // A postponement of 0 is the clock's epoch, earlier than any deadline, so max leaves the
  // deadline.
  const Clock::time_point postponed{Clock::duration(t.postponedTo.load(std::memory_order_relaxed))};
  return std::max(t.deadline, postponed);
}

void Timers::Disable(TimerId id) {
  std::lock_guard lock(mu_);
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second.enabled = false;
  // The tick stays in the heap, now stale, until it reaches the top or the heap is compacted.
  ++it->second.generation;
  CompactTicksIfMostlyStale();
}

void Timers::Stop(TimerId id) {
  std::lock_guard lock(mu_);
  timers_.erase(id);
  CompactTicksIfMostlyStale();
}

bool Timers::Exists(TimerId id) const {
  std::lock_guard lock(mu_);
  return timers_.count(id) != 0;
}

bool Timers::Enabled(TimerId id) const {
  std::lock_guard lock(mu_);
  auto it = timers_.find(id);
  return it != timers_.end() && it->second.enabled;
}

size_t Timers::Count() const {
  std::lock_guard lock(mu_);
  return timers_.size();
}

size_t Timers::PendingTicks() const {
  std::lock_guard lock(mu_);
  return ticks_.size();
}

bool Timers::Live(const Tick& tick) const {
  auto it = timers_.find(tick.id);
  return it != timers_.end() && it->second.enabled && it->second.generation == tick.generation;
}

void Timers::PushTick(const Tick& tick) const {
  ticks_.push_back(tick);
  std::push_heap(ticks_.begin(), ticks_.end(), std::greater<Tick>());
}

void Timers::PopTick() const {
  std::pop_heap(ticks_.begin(), ticks_.end(), std::greater<Tick>());
  ticks_.pop_back();
}

void Timers::DropStaleTicks() const {
  while (!ticks_.empty() && !Live(ticks_.front())) PopTick();
}

void Timers::CompactTicksIfMostlyStale() const {
  // Each enabled timer has exactly one live tick, so more than twice the timers' count means
  // more than half the entries are stale; the slack keeps small heaps from being rebuilt often.
  constexpr size_t kSlack = 64;
  // For example, 10 timers allow 84 entries before a rebuild; the 85th triggers one.
  if (ticks_.size() <= 2 * timers_.size() + kSlack) return;
  std::erase_if(ticks_, [this](const Tick& tick) { return !Live(tick); });
  std::make_heap(ticks_.begin(), ticks_.end(), std::greater<Tick>());
  if (ticks_.capacity() > 2 * ticks_.size() + kSlack) ticks_.shrink_to_fit();
}

Timers::Clock::time_point Timers::NextTick() const {
  std::lock_guard lock(mu_);
  DropStaleTicks();
  return ticks_.empty() ? Clock::time_point::max() : ticks_.front().at;
}

Timers::Clock::time_point Timers::DeliverDue() {
  std::vector<Callback> firings;
  Clock::time_point next = Clock::time_point::max();
  {
    std::lock_guard lock(mu_);
    const auto now = now_();
    for (DropStaleTicks(); !ticks_.empty() && ticks_.front().at <= now; DropStaleTicks()) {
      const Tick tick = ticks_.front();
      PopTick();
      Timer& t = timers_.at(tick.id);
      // Ticks missed while the thread was busy collapse into this one, as system timers do.
      const auto missed = (now - tick.at) / t.interval;
      t.nextTick = tick.at + (missed + 1) * t.interval;
      // A tick before the deadline moves on to the next one without firing and without changing
      // the deadline.
      if (now < DeadlineOf(t)) {
        PushTick({t.nextTick, tick.id, t.generation});
        continue;
      }
      t.deadline = now + t.interval;
      if (t.autoDisable) {
        t.enabled = false;
        ++t.generation;
      } else {
        PushTick({t.nextTick, tick.id, t.generation});
      }
      // The callback is copied, so it can run after the timer is erased and the lock released.
      firings.push_back(t.callback);
      if (t.autoDestroy) timers_.erase(tick.id);
    }
    if (!ticks_.empty()) next = ticks_.front().at;
  }
  // Callbacks run without the lock, so they may create, arm or stop timers. An exception from one
  // is logged, and the rest still run.
  for (auto& firing : firings) {
    try {
      if (firing) firing();
    } catch (const std::exception& e) {
      LogException("Timer", e);
    }
  }
  return next;
}

}  // namespace vidoria
