#pragma once

#include <functional>

namespace dbf::background {

// Runs `job` on the engine's one worker thread, after the jobs handed over before it. One thread, so that
// work done ahead of need never takes more than one core from the program. The thread stops (after the
// job it is running) when the program ends; jobs not yet started are dropped then. When no thread (or no
// memory for the job) can be had, the job is dropped: it must be work the caller can do itself later.
void run(std::function<void()> job);

} // namespace dbf::background
