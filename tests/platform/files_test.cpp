#include "platform/paths.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace ravo::test
{
namespace
{

// The way to a file that replaces another: made anew, never over one that exists, and then renamed.
TEST(Files, ANewFileIsNeverOneThatExists)
{
    const ScratchDirectory directory;
    const std::string kept = directory / "kept";
    const std::string draft = directory / "draft";
    WriteBytes(kept, "old");

    EXPECT_EQ(platform::CreateNewFile(kept), nullptr);
    EXPECT_EQ(ReadText(kept), "old");
    EXPECT_EQ(platform::CreateNewFile(directory / "missing/file"), nullptr);

    std::FILE* file = platform::CreateNewFile(draft);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(platform::CreateNewFile(draft), nullptr);
    EXPECT_GE(std::fputs("new", file), 0);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_TRUE(platform::RenameOver(draft, kept));
    EXPECT_EQ(ReadText(kept), "new");
    EXPECT_FALSE(std::filesystem::exists(draft));
}

} // namespace
} // namespace ravo::test
