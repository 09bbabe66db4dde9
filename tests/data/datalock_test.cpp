#include "data/datalock.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A second program on the same Data directory is refused while the first runs; the lock goes with the
// first program's end, however it ends; other directories are not affected.
TEST(DataLock, OneProgramPerDataDirectory) {
    testsupport::TempDir data, other;
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto lock = DataLock::acquire(data.path());
        char c = lock ? 'y' : 'n';
        (void)!::write(fromChild[1], &c, 1);
        (void)!::read(toChild[0], &c, 1); // runs until told to end, then ends without any clean-up
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(DataLock::acquire(data.path()), nullptr);
    EXPECT_NE(DataLock::acquire(other.path()), nullptr);
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(fd);

    auto first = DataLock::acquire(data.path());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DataLock::acquire(data.path()), nullptr); // a second open in one process is refused too
    first.reset();
    EXPECT_NE(DataLock::acquire(data.path()), nullptr);
}

TEST(DataLock, DirectoryThatCannotHoldTheLockFileIsAnError) {
    EXPECT_THROW(DataLock::acquire(QStringLiteral("/nonexistent/velmora")), std::runtime_error);
}

} // namespace
