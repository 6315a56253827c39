/*
 * Drives coroutine routines through two kinds of frame pass, and runs one-shot calls by due time.
 * When a routine awaits, the awaitable stamps the kind of wait and the current frame or pass into
 * the promise; RunFrameWaits and RunEndOfFrame read that stamp and hand ready entries to Resume.
 * Stopping only sets a finished flag: Collect destroys frames once depth_ is back at zero, so no
 * frame vanishes under code still executing in it. ScheduledCalls works apart from the scheduler
 * and shares just its scheme of owner address and life token.
 */
#include "engine/routines/routines.hpp"

#include <algorithm>

namespace floe {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        // Keeps one owner per frame; otherwise both destructors would destroy it.
        other.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    // A routine never handed to a scheduler ends here without its body having run, as it starts
    // suspended.
    if (handle_) handle_.destroy();
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {};
    p.wait.kind = RoutineWait::Kind::Seconds;
    // An absolute time: with the clock at 10.0 and 0.5 seconds to wait, this stores 10.5.
    p.wait.untilTimeSeconds = (p.scheduler ? p.scheduler->Now() : 0) + seconds;
    p.wait.suspendedInFrame = p.scheduler ? p.scheduler->Frame() : 0;
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {};
    p.wait.kind = RoutineWait::Kind::EndOfFrame;
    // The counter holds the number of the next pass to start. Before the first pass a wait stamps
    // 1 and pass 1 resumes it; inside pass 1 the counter is already 2, so a new wait is left for
    // pass 2.
    p.wait.suspendedInEndOfFramePass = p.scheduler ? p.scheduler->EndOfFramePass() : 0;
}

void WaitForNextFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {};
    p.wait.kind = RoutineWait::Kind::NextFrame;
    p.wait.suspendedInFrame = p.scheduler ? p.scheduler->Frame() : 0;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {};
    p.wait.kind = RoutineWait::Kind::Until;
    p.wait.condition = condition;
    p.wait.suspendedInFrame = p.scheduler ? p.scheduler->Frame() : 0;
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e->handle) e->handle.destroy();
}

RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner,
                                      std::shared_ptr<bool> ownerLife) {
    auto entry = std::make_unique<Entry>();
    entry->id = nextId_++;
    entry->handle = routine.Release();
    entry->owner = owner;
    entry->ownerLife = std::move(ownerLife);
    RoutineHandle handle{entry->id};
    if (!entry->handle) return handle;
    // Must precede the first resume, since the awaitables read clock and frame through this
    // pointer.
    entry->handle.promise().scheduler = this;
    // Stays valid if the routine starts others: entries_ may reallocate, but each Entry has its
    // own heap block.
    Entry& ref = *entry;
    ++entriesOf_[owner];
    entries_.push_back(std::move(entry));
    Resume(ref);
    if (depth_ == 0) Collect();
    return handle;
}

void RoutineScheduler::Resume(Entry& e) {
    if (e.finished || !e.handle) return;
    if (e.ownerLife && !*e.ownerLife) {
        e.finished = true;
        return;
    }
    // Drops the old wait before the body runs; the next co_await writes a fresh one.
    e.handle.promise().wait = {};
    e.running = true;
    ++depth_;
    e.handle.resume();
    --depth_;
    e.running = false;
    if (e.handle.done()) e.finished = true;
}

// A routine that stops itself still runs on to its next suspension; the flag then keeps it from
// being resumed.
void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle) return;
    for (auto& e : entries_)
        if (e->id == handle.id) e->finished = true;
    if (depth_ == 0) Collect();
}

void RoutineScheduler::StopAllOf(const void* owner) {
    if (!entriesOf_.contains(owner)) return;
    for (auto& e : entries_)
        if (e->owner == owner) e->finished = true;
    if (depth_ == 0) Collect();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (auto& e : entries_)
        if (e->id == handle.id) return !e->finished;
    return false;
}

size_t RoutineScheduler::RunningCount() const {
    size_t n = 0;
    for (auto& e : entries_) n += e->finished ? 0 : 1;
    return n;
}

void RoutineScheduler::Collect() {
    // Frames of finished routines are destroyed only when no routine is executing.
    auto it =
        std::remove_if(entries_.begin(), entries_.end(), [&](const std::unique_ptr<Entry>& e) {
            // Counts in entriesOf_ drop here and not when an entry is flagged, so they include
            // finished entries awaiting collection.
            if (!e->finished || e->running) return false;
            if (e->handle) e->handle.destroy();
            auto count = entriesOf_.find(e->owner);
            if (--count->second == 0) entriesOf_.erase(count);
            return true;
        });
    entries_.erase(it, entries_.end());
}

// The entries as they are now; a pass walks this copy so that routines started meanwhile wait.
std::vector<RoutineScheduler::Entry*> RoutineScheduler::Snapshot() {
    // Takes the buffer out of the member, so a nested pass fills its own vector instead of
    // overwriting the one being walked.
    std::vector<Entry*> snapshot = std::move(snapshot_);
    snapshot.clear();
    for (auto& e : entries_) snapshot.push_back(e.get());
    return snapshot;
}

void RoutineScheduler::RunFrameWaits(double nowSeconds, uint64_t frame) {
    now_ = nowSeconds;
    frame_ = frame;
    std::vector<Entry*> snapshot = Snapshot();
    ++depth_;
    for (Entry* e : snapshot) {
        if (e->finished || e->running) continue;
        // Checked before the switch so that a dead owner's condition is not called.
        if (e->ownerLife && !*e->ownerLife) {
            e->finished = true;
            continue;
        }
        const RoutineWait& w = e->handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::Seconds:
                // A wait stamped in frame 7 resumes in frame 8 at the earliest, even for zero
                // seconds. The tolerance absorbs rounding: 10.4999995 satisfies a target of 10.5.
                ready = frame > w.suspendedInFrame && nowSeconds + 1e-6 >= w.untilTimeSeconds;
                break;
            case RoutineWait::Kind::NextFrame:
                ready = frame > w.suspendedInFrame;
                break;
            case RoutineWait::Kind::Until:
                ready = frame > w.suspendedInFrame && (!w.condition || w.condition());
                break;
            default:
                break;
        }
        if (ready) Resume(*e);
    }
    --depth_;
    snapshot_ = std::move(snapshot);
    if (depth_ == 0) Collect();
}

void RoutineScheduler::RunEndOfFrame(double nowSeconds, uint64_t frame) {
    now_ = nowSeconds;
    frame_ = frame;
    uint64_t pass = endOfFramePass_++;
    std::vector<Entry*> snapshot = Snapshot();
    ++depth_;
    for (Entry* e : snapshot) {
        if (e->finished || e->running) continue;
        const RoutineWait& w = e->handle.promise().wait;
        if (w.kind == RoutineWait::Kind::EndOfFrame && w.suspendedInEndOfFramePass <= pass)
            Resume(*e);
    }
    --depth_;
    snapshot_ = std::move(snapshot);
    if (depth_ == 0) Collect();
}

void ScheduledCalls::Schedule(double dueSeconds, const void* owner, std::shared_ptr<bool> ownerLife,
                              std::function<void()> call) {
    calls_.push_back({dueSeconds, nextOrder_++, owner, std::move(ownerLife), std::move(call)});
}

void ScheduledCalls::CancelAllOf(const void* owner) {
    std::erase_if(calls_, [owner](const Call& c) { return c.owner == owner; });
}

bool ScheduledCalls::IsScheduled(const void* owner) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [owner](const Call& c) { return c.owner == owner; });
}

void ScheduledCalls::RunDue(double nowSeconds) {
    // Calls scheduled while running wait for the next pass, even if already due.
    std::vector<Call> due;
    // Calls not yet due move to the front; the due tail leaves calls_ before anything runs, so a
    // call may schedule more without disturbing this loop.
    auto it = std::stable_partition(calls_.begin(), calls_.end(), [nowSeconds](const Call& c) {
        return c.due > nowSeconds + 1e-6;
    });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(calls_.end()));
    calls_.erase(it, calls_.end());
    std::sort(due.begin(), due.end(), [](const Call& a, const Call& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // The token is read right before each call, so an owner destroyed by an earlier call in this
    // pass is skipped.
    for (Call& c : due)
        if (!c.ownerLife || *c.ownerLife) c.call();
}

}  // namespace floe
