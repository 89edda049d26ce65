// What a program that does not use the library meets when it joins a named object.
#include "platform/named_mapping.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravo::test
{
namespace
{

using namespace platform;

// 16 MiB, of which no block may be in use until somebody writes.
constexpr size_t kSize = 1 << 24;

TEST(SharedObject, IsPrivateAndSparseAndGoesWithItsLastHolder)
{
    NamedMapping mapping;
    ASSERT_TRUE(mapping.Open("test-file", kSize));
    struct stat status = {};
    ASSERT_EQ(stat("/dev/shm/test-file", &status), 0);
    // Only the owner may read and write it.
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    EXPECT_EQ(status.st_blocks, 0);

    mapping.Close();
    EXPECT_NE(stat("/dev/shm/test-file", &status), 0);
}

TEST(SharedObject, IsHeldByAPlainReadLockOnByteOne)
{
    NamedMapping mapping;
    ASSERT_TRUE(mapping.Open("test-peer", kSize));
    mapping.View()[0] = 42;

    const int file = shm_open("/test-peer", O_RDWR, 0);
    // The lock belongs to the open file, not to the process, so it counts as another holder even
    // within this one. Such locks require l_pid to be 0.
    const struct flock hold = {.l_type = F_RDLCK, .l_whence = SEEK_SET, .l_start = 1, .l_len = 1, .l_pid = 0};
    ASSERT_EQ(fcntl(file, F_OFD_SETLK, &hold), 0);
    mapping.Close();

    // The 42 survives the Close because the lock alone kept the object alive.
    ASSERT_TRUE(mapping.Open("test-peer", kSize));
    EXPECT_EQ(mapping.View()[0], 42);
    close(file);
}

} // namespace
} // namespace ravo::test
