#pragma once
// g++ ships <coroutine>; emscripten's clang 14 only has the experimental header.
#if __has_include(<coroutine>)
#include <coroutine>
namespace floe::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace floe::co
#else
#include <experimental/coroutine>
namespace floe::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace floe::co
#endif
