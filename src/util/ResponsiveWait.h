#pragma once

#include <functional>

// Waits between recovery attempts: slept in short slices with pending events processed between
// them, so timers and windows stay alive during a wait.
namespace ResponsiveWait {
// False when stop (asked after every slice) ended the wait early.
bool Sleep(int milliseconds, const std::function<bool()>& stop = {});
} // namespace ResponsiveWait
