#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Crash tests: a test program starts one of its own tests as a child process on a copy of the data,
// with the engine's fault injection armed to end the child at its Nth disk write, then rolls the
// journal back and checks the files.
namespace testsupport {

// What the parent hands the child: the data directory and a free word saying what to do there.
struct CrashJob {
    QString dir;
    std::string what;
};

// Runs the test `childTest` ("Suite.Name") of this program as a child working on `job`, killed at
// write `n`; its output is discarded. The child's exit code, -1 when it did not exit.
int runCrashChild(const char* childTest, const CrashJob& job, long long n);

// Runs the child as above, expects it to die at write `n`, and rolls the journal back in `job.dir`.
::testing::AssertionResult crashAndRecover(const char* childTest, const CrashJob& job, long long n);

// In the child: the job the parent handed over; nullopt when the test runs as an ordinary one.
std::optional<CrashJob> crashJob();

// Copies the files of `from` into `to`, made when missing.
void copyDir(const QString& from, const QString& to);

// The live rows of each table file of `dir`, raw. Sorted per table when `sorted`, since a row freed by
// a delete may be reused in another place.
using TableRows = std::vector<std::vector<std::string>>;
TableRows liveRows(const QString& dir, const std::vector<const char*>& files, bool sorted = true);

} // namespace testsupport
