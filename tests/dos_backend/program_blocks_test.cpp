// program_blocks_test.cpp -- the command tail and the environment block that the
// DOS backend's run_program hands to the load-and-execute service.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos16/dos_run_program.h"
#include "dos/heap.h"

namespace {

std::string tail_of(const std::vector<const char *> &arguments, bool &fits)
{
    std::vector<const char *> list = arguments;
    list.push_back(nullptr);
    char tail[command_tail_size];
    std::memset(tail, 0x55, sizeof tail);
    fits = build_command_tail(list.data(), tail);
    if (!fits)
        return "";
    return std::string(tail, size_t(uint8_t(tail[0])) + 2);
}

TEST(CommandTail, CountBlankSeparatedArgumentsAndCarriageReturn)
{
    bool fits = false;
    EXPECT_EQ(tail_of({"C:\\SFX.EXE", "A<B>|&C.TXT", "5", "0", "5", "T"}, fits),
              std::string("\x1F C:\\SFX.EXE A<B>|&C.TXT 5 0 5 T\r"));
    EXPECT_TRUE(fits);
    EXPECT_EQ(tail_of({}, fits), std::string("\0\r", 2));
    EXPECT_TRUE(fits);
}

TEST(CommandTail, RefusedPastItsRoom)
{
    struct Case {
        size_t length;  // of one argument: the tail holds it and its blank
        bool fits;
    } cases[] = {{125, true}, {126, false}, {300, false}};
    for (const Case &c : cases) {
        std::string argument(c.length, 'x');
        bool fits = false;
        std::string tail = tail_of({argument.c_str()}, fits);
        EXPECT_EQ(fits, c.fits) << c.length;
        if (fits)
            EXPECT_EQ(tail.size(), 1 + 1 + c.length + 1);
    }
}

std::string block_text(FarPtr block, size_t size)
{
    return std::string(reinterpret_cast<const char *>(block.address), size);
}

TEST(EnvironmentBlock, OwnStringsThenTheWordOneAndTheProgramsName)
{
    std::string environment("PATH=C:\\DOS\0COMSPEC=C:\\COMMAND.COM\0\0\1\0C:\\SFX.EXE\0", 50);
    FarPtr block = build_environment_block(FarPtr{reinterpret_cast<uint8_t *>(environment.data())}, "KOV$DISP.EXE");
    ASSERT_FALSE(far_is_null(block));
    std::string expected("PATH=C:\\DOS\0COMSPEC=C:\\COMMAND.COM\0\0\1\0KOV$DISP.EXE\0", 51);
    EXPECT_EQ(block_text(block, expected.size()), expected);
    far_release(block);
}

TEST(EnvironmentBlock, NoneWhenItWouldReach8192Bytes)
{
    // 8186 bytes of strings, a zero, the word and "A" with its zero: 8191 bytes fit;
    // one more character of the name makes 8192.
    std::string environment(8185, 'X');
    environment.front() = 'V';
    environment[1] = '=';
    environment += std::string("\0\0", 2);
    FarPtr fits = build_environment_block(FarPtr{reinterpret_cast<uint8_t *>(environment.data())}, "A");
    EXPECT_FALSE(far_is_null(fits));
    far_release(fits);
    FarPtr too_large = build_environment_block(FarPtr{reinterpret_cast<uint8_t *>(environment.data())}, "AB");
    EXPECT_TRUE(far_is_null(too_large));
}

}  // namespace
