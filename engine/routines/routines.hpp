#pragma once
// Timed routines on C++20 coroutines, and scheduled calls.
//
//   Routine Blink() { for (;;) { co_await WaitForSeconds(0.5f); Toggle(); } }
//   RoutineHandle h = StartRoutine(Blink());   // runs up to the first wait at once
//
// A routine only ever runs on the main thread, inside the frame phases the world drives:
// time / next-frame / condition waits after the frame steps, end-of-frame waits after render.
// A wait suspended in a phase never resumes in that same phase; it resumes at the earliest in
// the next frame's phase (end-of-frame waits: the next end-of-frame phase after the one running).
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/routines/coroutine_compat.hpp"

namespace floe {

class RoutineScheduler;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, Seconds, EndOfFrame, NextFrame, Until };
    Kind kind = Kind::None;
    double untilTimeSeconds = 0;      // Seconds: resume once the clock reaches this
    std::function<bool()> condition;  // Until: resume once this returns true
    uint64_t suspendedInFrame = 0;
    uint64_t suspendedInEndOfFramePass = 0;
};

// The coroutine type of a routine. Move-only; owns its frame until handed to a scheduler.
class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        RoutineScheduler* scheduler = nullptr;
        Routine get_return_object() {
            return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
        }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

  private:
    Handle handle_{};
};

// Returned by StartRoutine. Stays non-empty after its routine ends; the owner clears it.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    void Clear() { id = 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// Awaitables. Seconds count the scheduler's clock (real time; the game never scales time).
struct WaitForSeconds {
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitForNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Runs routines for their owners. An owner is identified by an address and a life token
// (a shared bool that turns false when the owner is destroyed); a dead owner's routines end.
class RoutineScheduler {
  public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the routine up to its first wait and returns its handle (non-empty even if it ended).
    RoutineHandle Start(Routine routine, const void* owner, std::shared_ptr<bool> ownerLife);
    // Stops a routine if it is still running. Safe from inside any routine, including itself.
    void Stop(RoutineHandle handle);
    void StopAllOf(const void* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const;

    // Driven by the world once per frame, with the clock of that frame.
    void RunFrameWaits(double nowSeconds, uint64_t frame);
    void RunEndOfFrame(double nowSeconds, uint64_t frame);

    double Now() const { return now_; }
    uint64_t Frame() const { return frame_; }
    uint64_t EndOfFramePass() const { return endOfFramePass_; }

  private:
    struct Entry {
        uint64_t id = 0;
        Routine::Handle handle{};
        const void* owner = nullptr;
        std::shared_ptr<bool> ownerLife;
        bool running = false;  // inside resume right now
        bool finished = false;
    };
    void Resume(Entry& e);
    void Collect();
    std::vector<Entry*> Snapshot();

    std::vector<std::unique_ptr<Entry>> entries_;
    // Entries per owner, so that stopping the routines of an owner that has none (most
    // components, when they are disabled or destroyed) costs no walk over all routines.
    std::unordered_map<const void*, uint32_t> entriesOf_;
    std::vector<Entry*> snapshot_;  // reused by the frame passes
    uint64_t nextId_ = 1;
    double now_ = 0;
    uint64_t frame_ = 0;
    uint64_t endOfFramePass_ = 1;
    int depth_ = 0;
};

// Calls scheduled for a later point of game time; run after the routines of a frame.
class ScheduledCalls {
  public:
    void Schedule(double dueSeconds, const void* owner, std::shared_ptr<bool> ownerLife,
                  std::function<void()> call);
    void CancelAllOf(const void* owner);
    bool IsScheduled(const void* owner) const;
    // Runs every call due at `nowSeconds`, in due order (ties in scheduling order).
    void RunDue(double nowSeconds);
    size_t PendingCount() const { return calls_.size(); }

  private:
    struct Call {
        double due;
        uint64_t order;
        const void* owner;
        std::shared_ptr<bool> ownerLife;
        std::function<void()> call;
    };
    std::vector<Call> calls_;
    uint64_t nextOrder_ = 0;
};

}  // namespace floe
