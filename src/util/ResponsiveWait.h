#pragma once

// Waits between recovery attempts: slept in short slices with pending events processed between
// them, so timers and windows stay alive during a wait.
namespace ResponsiveWait {
void Sleep(int milliseconds);
} // namespace ResponsiveWait
