// options_test.cpp -- the switch grammar, name arguments, list files, the built-in
// command line, the completion of the options and the NameStore.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/file_services.h"
#include "dos/format.h"
#include "dos/heap.h"
#include "archive/builtin_command_line.h"
#include "full/options.h"
#include "expect_fatal.h"

// The full self-extractor's modules under test.
using namespace full;

namespace {

// Puts a backslash before each regular-expression character, because EXPECT_FATAL gets its message
// as a pattern: "-$ab" becomes "-\$ab", where a bare $ would mean the end of the text.
std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// Frees the texts first, since the only pointers to them lie in the slot table, then the two
// tables. The closing setup_name_store leaves an empty store, so a test may call this itself and
// TearDown may call it again.
void release_name_store()
{
    for (uint16_t i = 0; i < name_store.count; ++i) {
        FarPtr text;
        // The slot table is in far memory: the pointer is copied out to a local variable before it
        // can be used.
        far_copy_out(&text, far_offset(name_store.slots, (uint32_t)i * sizeof(FarPtr)), sizeof(FarPtr));
        far_release(text);
    }
    // Either table may not have been allocated yet, so each is released only when its pointer is
    // set.
    if (!far_is_null(name_store.slots))
        far_release(name_store.slots);
    if (!far_is_null(name_store.active))
        far_release(name_store.active);
    setup_name_store();
}

// Copies one stored pattern out of far memory for comparison; the index must be below
// name_store.count.
std::string pattern(uint16_t index)
{
    char text[pattern_size];
    load_pattern(index, text);
    return text;
}

class OptionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests also call SetUp between cases to get fresh options. It does not free stored names,
        // so a test that has run finish_options calls release_name_store first.
        set_defaults();
        setup_name_store();
        lfn_mode = false;  // short names: patterns are upper-cased
    }
    void TearDown() override
    {
        release_name_store();
        // The options still point into storage_, which dies with the fixture; the defaults drop
        // those pointers.
        set_defaults();
    }

    // Arguments stay alive for the test: the options point into them.
    void parse(const std::vector<std::string> &args)
    {
        // Nothing is reset here, so a second call carries on from the first, as further arguments
        // of one command line would.
        for (const std::string &a : args) {
            storage_.push_back(a);
            process_argument(storage_.back().data());
        }
    }
    // Takes the name arguments as text, so that they compare by content and not by pointer. A
    // target directory is not among them.
    std::vector<std::string> names() const
    {
        return std::vector<std::string>(options.name_args, options.name_args + options.name_arg_count);
    }

    // A deque, because push_back leaves its existing elements where they are. A growing vector
    // would move the strings, and short ones keep their characters inside the object, so earlier
    // pointers would dangle.
    std::deque<std::string> storage_;
};

// One flag to look at after the arguments are processed. An argument that sets several flags has a
// row for each of them.
struct FlagCase {
    std::vector<std::string> args;
    uint16_t *flag;
    uint16_t expected;
};

// A flag holds 0 for off and the digit plus one for on: "-a" and "-a0" give 1, "-a1" gives 2. A
// plain letter toggles, '+' sets and '-' clears, and the letters after it in the same argument
// still count.
TEST_F(OptionsTest, FlagSwitches)
{
    const FlagCase cases[] = {
        {{"-y"}, &options.assume_yes, 1},
        {{"-Y"}, &options.assume_yes, 1},
        {{"/y"}, &options.assume_yes, 1},
        {{"-y", "-y"}, &options.assume_yes, 0},  // a second toggle cancels the first
        {{"-y+", "-y+"}, &options.assume_yes, 1},
        {{"-y", "-y-"}, &options.assume_yes, 0},
        {{"-yb"}, &options.assume_yes, 1},
        {{"-yb"}, &options.prompt_for_directory, 1},
        {{"-y-b"}, &options.prompt_for_directory, 1},
        {{"-a"}, &options.skip_security, 1},
        {{"-a0"}, &options.skip_security, 1},
        {{"-a1"}, &options.skip_security, 2},
        {{"-a1y"}, &options.skip_security, 2},
        {{"-a1y"}, &options.assume_yes, 1},
        {{"-a1", "-a"}, &options.skip_security, 0},  // any non-zero value toggles to 0
        {{"-r"}, &options.recover_mode, 1},
        {{"-r1"}, &options.recover_mode, 2},
        {{"-&s", "-r2"}, &options.recover_mode, 3},  // -&s lifts the digit limit
        {{"-&s", "-y3"}, &options.assume_yes, 4},
        {{"-i"}, &options.no_progress, 1},
        {{"-i1"}, &options.no_progress, 2},
        {{"-i2"}, &options.no_progress, 3},
        {{"-*"}, &options.quiet, 1},
        {{"-*0"}, &options.quiet, 1},
        {{"-*1"}, &options.quiet, 2},
        {{"-h"}, &options.help, 1},
        {{"-?"}, &options.help, 1},
        {{"-h", "-?"}, &options.help, 0},  // one flag for both letters
        {{"-m"}, &overwrite_readonly, 1},
        {{"-s"}, &no_share_mode, 1},
        {{"-k"}, &options.skip_preset_options, 1},
        {{"-j"}, &options.win95_archive, 1},
        {{"-d"}, &options.check_disk_space, 1},  // no value: only the flag
        {{"-d50K"}, &options.check_disk_space, 1},
        {{"-g"}, &options.ungarble, 1},
        {{"-g+"}, &options.ungarble, 1},
        {{"-gx", "-g-"}, &options.ungarble, 0},
        {{"-$"}, &options.volume_label, 1},
        {{"-$c"}, &options.volume_label, 1},
        {{"-#3"}, &options.start_volume_number, 3},
        {{"-#12x"}, &options.start_volume_number, 12},
        {{"-@"}, &options.display_program, 1},
        {{"-@", "-@"}, &options.display_program, 1},  // @ always sets, never toggles
        {{"-w"}, &options.write_to, 1},
        {{"-&"}, &options.diagnostics, 1},
        {{"-&t"}, &options.diagnostics, 1},
        {{"-d5y"}, &options.assume_yes, 0},  // the rest is the value of d
        {{"-zm"}, &options.yes_extract, 1},
        {{"-zmm"}, &options.yes_extract, 0},
        {{"-zm+m+"}, &options.yes_extract, 1},
        {{"-zm", "-zM-"}, &options.yes_extract, 0},
        {{"-zacknorv"}, &options.yes_append, 1},
        {{"-zacknorv"}, &options.yes_create_dir, 1},
        {{"-zacknorv"}, &options.yes_disk_space, 1},
        {{"-zacknorv"}, &options.yes_new_name, 1},
        {{"-zacknorv"}, &options.yes_overwrite, 1},
        {{"-zacknorv"}, &options.yes_erase_typeahead, 1},
        {{"-zacknorv"}, &options.yes_next_volume, 1},
        {{"-zo-v"}, &options.yes_overwrite, 0},
        {{"-zo-v"}, &options.yes_next_volume, 1},
        {{"-zv", "-y"}, &options.assume_yes, 1},  // z takes its letters, not the next argument
    };
    for (const FlagCase &c : cases) {
        // Without fresh options the rows would act on each other: the "-Y" of the second row would
        // toggle off what "-y" set in the first.
        SetUp();
        parse(c.args);
        EXPECT_EQ(*c.flag, c.expected) << testing::PrintToString(c.args);
    }
}

// The field is the address of an option's pointer, since the pointer itself gets its value only
// while the arguments are processed.
struct ValueCase {
    std::vector<std::string> args;
    char *const *field;
    const char *expected;
};

TEST_F(OptionsTest, ValueSwitches)
{
    const ValueCase cases[] = {
        {{"-gsecret"}, &options.password, "secret"},
        {{"-yGpass+"}, &options.password, "pass+"},  // the whole rest, signs included
        {{"-&sb4096"}, &options.diagnostic_letters, "sb4096"},
        {{"-@SHOW.EXE"}, &options.display_program_name, "SHOW.EXE"},
        {{"-@"}, &options.display_program_name, ""},
        {{"-wOUT.TXT"}, &options.write_to_name, "OUT.TXT"},
        {{"-oKOVCRYPT.COM"}, &options.crypt_module_name, "KOVCRYPT.COM"},
    };
    for (const ValueCase &c : cases) {
        SetUp();
        parse(c.args);
        // Even a switch without its text, the bare "-@", must leave an empty string and not a null
        // pointer.
        ASSERT_NE(*c.field, nullptr) << testing::PrintToString(c.args);
        EXPECT_STREQ(*c.field, c.expected) << testing::PrintToString(c.args);
    }
    // A value switch sets its flag along with the text. The second parse goes on with the same
    // options, so both switches are in force at the end.
    SetUp();
    parse({"-gsecret"});
    EXPECT_EQ(options.ungarble, 1);
    parse({"-wOUT.TXT"});
    EXPECT_EQ(options.write_to, 1);
}

TEST_F(OptionsTest, DiskReserveAndLabelDrive)
{
    // K stands for 1000, not 1024, in either case. 4000000000 is above the signed 32-bit maximum
    // of 2147483647, so the number has to be read as unsigned.
    const struct {
        const char *arg;
        uint32_t reserve;
    } reserves[] = {{"-d50K", 50000}, {"-d50k", 50000}, {"-d123", 123}, {"-d4000000000", 4000000000u}, {"-d", 0}};
    for (const auto &c : reserves) {
        SetUp();
        parse({c.arg});
        EXPECT_EQ(options.disk_reserve, c.reserve) << c.arg;
    }
    // The drive is kept as an upper-case letter without its colon, which may be left out.
    const struct {
        const char *arg;
        char drive;
    } labels[] = {{"-$a:", 'A'}, {"-$b", 'B'}, {"-$Z:", 'Z'}};
    for (const auto &c : labels) {
        SetUp();
        parse({c.arg});
        EXPECT_EQ(options.volume_label, 1) << c.arg;
        EXPECT_EQ(options.label_drive, c.drive) << c.arg;
    }
}

TEST_F(OptionsTest, InvalidSwitches)
{
    const struct {
        std::vector<std::string> args;
        // The text quoted by the message: the whole argument at fault, even if its first letters
        // were good, as in "-yq". Of several arguments only the bad one is shown.
        const char *shown;
    } cases[] = {
        {{"-q"}, "-q"},         {{"-yq"}, "-yq"},     {{"-r2"}, "-r2"},   {{"-i3"}, "-i3"},
        {{"-a2"}, "-a2"},       {{"-y1"}, "-y1"},     {{"-a4"}, "-a4"},   // 4 is no digit: a toggles, then "4" is a letter
        {{"-$ab"}, "-$ab"},     {{"-$1"}, "-$1"},     {{"-$a:x"}, "-$a:x"}, {{"-$:"}, "-$:"},
        {{"-zmx"}, "mx"},  // the -z letters are shown alone
        {{"-&t", "-r2"}, "-r2"},
    };
    for (const auto &c : cases)
        EXPECT_FATAL(parse(c.args), 7, "\nInvalid switch: " + escaped(c.shown) + "\n") << c.shown;
}

// The digit limit of every flag letter, from "1000000020000000100000000000100".
TEST_F(OptionsTest, DigitLimitOfEveryLetter)
{
    const std::string letters = "ABCDEFGHIJKLMNOPRSTUVWXYZ?#&*$@";
    const std::string limits = "1000000020000000100000000000100";
    const std::string value_letters = "G&$WD#OZ@";  // they take a digit as their value
    for (size_t i = 0; i < letters.size(); ++i) {
        char letter = letters[i];
        if (value_letters.find(letter) != std::string::npos)
            continue;
        int limit = limits[i] - '0';
        std::string lower(1, (char)std::tolower(letter));
        SetUp();
        // There is nothing to compare: a digit within the limit passes if no fatal error ends the
        // test.
        parse({"-" + lower + std::to_string(limit)});
        // The highest digit a flag takes is 3, so limit + 1 must not go beyond it; a 4 would be
        // refused as an unknown letter and prove nothing about the limit.
        if (limit < 3) {
            std::string over = "-" + lower + std::to_string(limit + 1);
            SetUp();
            EXPECT_FATAL(parse({over}), 7, "Invalid switch: " + escaped(over)) << letter;
            SetUp();
            parse({"-&s", over});  // accepted after -&s
        }
    }
    EXPECT_EQ(limits.size(), letters.size());
}

TEST_F(OptionsTest, DiagnosticLettersAreCaseSensitive)
{
    // Switch letters may be in either case, but the letters after -& are kept as written, so a
    // capital S does not lift the digit limit.
    EXPECT_FATAL(parse({"-&S", "-r2"}), 7, "Invalid switch: -r2");
    // The s counts anywhere among the letters, and -r2 is then stored as 2 + 1 = 3.
    parse({"-&ts", "-r2"});
    EXPECT_EQ(options.recover_mode, 3);
    EXPECT_TRUE(diagnostic_letter('t'));
    EXPECT_FALSE(diagnostic_letter('T'));
}

// The first switch chooses between '-' and '/'; from then on an argument that begins with the
// other character is a name. A doubled prefix character makes names of all that follows, whatever
// it begins with.
TEST_F(OptionsTest, SwitchPrefixAndEndOfSwitches)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> names;
        uint16_t assume_yes;
    } cases[] = {
        {{"-x", "/y"}, {"/y"}, 0},  // the first switch fixes '-'
        {{"/x", "-y"}, {"-y"}, 0},
        {{"/x", "/y"}, {}, 1},
        {{"--", "-y"}, {"-y"}, 0},
        {{"-l", "--", "-y", "A.TXT"}, {"-y", "A.TXT"}, 0},
        {{"//", "/y"}, {"/y"}, 0},
    };
    for (const auto &c : cases) {
        SetUp();
        parse(c.args);
        EXPECT_EQ(names(), c.names) << testing::PrintToString(c.args);
        EXPECT_EQ(options.assume_yes, c.assume_yes) << testing::PrintToString(c.args);
    }
    SetUp();
    EXPECT_FATAL(parse({"---"}), 7, "Invalid switch: ---");  // only two equal characters end the switches
}

// The directory is an argument that ends in a backslash, a slash or a colon and comes before the
// first name; switches ahead of it do not matter. Without one the option is an empty string, not
// null.
TEST_F(OptionsTest, TargetDirectory)
{
    const struct {
        std::vector<std::string> args;
        const char *target;
        std::vector<std::string> names;
    } cases[] = {
        {{"C:\\TMP\\"}, "C:\\TMP\\", {}},
        {{"-y", "OUT/"}, "OUT/", {}},
        {{"A:"}, "A:", {}},
        {{"A.TXT", "C:\\TMP\\"}, "", {"A.TXT", "C:\\TMP\\"}},  // after a name it is a name
        {{"OUT\\", "SUB\\"}, "OUT\\", {"SUB\\"}},               // only the first
        {{"OUT\\", "A.TXT"}, "OUT\\", {"A.TXT"}},
        {{""}, "", {}},  // an empty argument names nothing
        {{"", "OUT\\"}, "OUT\\", {}},
    };
    for (const auto &c : cases) {
        SetUp();
        parse(c.args);
        EXPECT_STREQ(options.target_directory, c.target) << testing::PrintToString(c.args);
        EXPECT_EQ(names(), c.names) << testing::PrintToString(c.args);
    }
}

TEST_F(OptionsTest, ArgTableOverflow)
{
    std::vector<std::string> args = {"OUT\\"};  // the directory takes no slot
    for (int i = 0; i < 64; ++i)
        args.push_back("F" + std::to_string(i));
    parse(args);
    EXPECT_EQ(options.name_arg_count, 64);
    EXPECT_FATAL(parse({"F64"}), 7, "\nArg table overflow\n");
}

struct CommandCase {
    std::vector<std::string> args;
    char command;
    uint16_t no_paths, verbose;
};

// Five switches end up as three commands: e is X without paths and v is L with details. The extra
// field follows the switch that wins, so "-v -t" gives T with verbose at 0.
TEST_F(OptionsTest, CommandSelection)
{
    const CommandCase cases[] = {
        {{}, 'X', 0, 0},           {{"-e"}, 'X', 1, 0},       {{"-x"}, 'X', 0, 0},
        {{"-l"}, 'L', 0, 0},       {{"-t"}, 'T', 0, 0},       {{"-v"}, 'L', 0, 1},
        {{"-l", "-e"}, 'X', 1, 0},  // first match in the order e, x, l, t, v
        {{"-v", "-x"}, 'X', 0, 0}, {{"-t", "-l"}, 'L', 0, 0}, {{"-v", "-t"}, 'T', 0, 0},
        {{"-l", "-l"}, 'X', 0, 0},  // toggled off again
    };
    for (const CommandCase &c : cases) {
        // finish_options stored patterns in the previous case. They are freed before SetUp, which
        // would otherwise forget the pointers to them.
        release_name_store();
        SetUp();
        parse(c.args);
        finish_options();
        EXPECT_EQ(options.command, c.command) << testing::PrintToString(c.args);
        EXPECT_EQ(options.no_paths, c.no_paths) << testing::PrintToString(c.args);
        EXPECT_EQ(options.verbose, c.verbose) << testing::PrintToString(c.args);
    }
}

TEST_F(OptionsTest, FinishOptionsDefaultsAndDerivedFields)
{
    parse({"-l"});
    finish_options();
    ASSERT_EQ(name_store.count, 1);
    // With no name given, one pattern for all members is stored, so the count is 1 and not 0.
    EXPECT_EQ(pattern(0), "*.*");
    EXPECT_EQ(options.keep_partial, 0);
    // The bound includes count: the table has one entry more than there are patterns, here entries
    // 0 and 1.
    for (uint16_t i = 0; i <= name_store.count; ++i)
        EXPECT_EQ(far_get8(name_store.active, i), 1);

    release_name_store();
    SetUp();
    parse({"-r1", "-$", "c:\\tmp\\", "a.txt", "Sub\\*.c"});
    finish_options();
    EXPECT_EQ(options.keep_partial, 1);
    EXPECT_STREQ(options.target_directory, "C:\\TMP\\");  // upper-cased without long names
    // "-$" came without a letter, so the drive is taken from the target directory.
    EXPECT_EQ(options.label_drive, 'C');
    ASSERT_EQ(name_store.count, 2);
    EXPECT_EQ(pattern(0), "A.TXT");
    EXPECT_EQ(pattern(1), "SUB\\*.C");
    EXPECT_EQ(options.name_stored[0], 1);
    EXPECT_EQ(options.name_stored[1], 1);

    release_name_store();
    SetUp();
    parse({"-$d:", "C:\\"});
    finish_options();
    EXPECT_EQ(options.label_drive, 'D');  // the switch's own drive wins
}

// Missing values come to light only in finish_options, so the comma operator joins both calls into
// the one statement EXPECT_FATAL takes. Bad arguments end with code 7, a list file that cannot be
// opened with 6.
TEST_F(OptionsTest, FinishOptionsFailures)
{
    EXPECT_FATAL((parse({"-w"}), finish_options()), 7, "\nMissing filename argument for -w\n");
    EXPECT_FATAL((parse({"-g"}), finish_options()), 7, "\nPassword option missing\n");
    // "-g+" switches decryption on without giving a password, so it fails like the bare "-g".
    EXPECT_FATAL((parse({"-g+"}), finish_options()), 7, "\nPassword option missing\n");
    EXPECT_FATAL((parse({"-l", "!"}), finish_options()), 7, "\nMissing filename argument for !\n");
    EXPECT_FATAL((parse({"-l", "!/nonexistent/LIST.TXT"}), finish_options()), 6,
                 "\nCan't open /nonexistent/LIST.TXT\n");
}

class ListFileTest : public OptionsTest {
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        path_ = (std::filesystem::temp_directory_path() / ("kov_list_" + std::to_string(getpid()) + ".txt")).string();
    }
    void TearDown() override
    {
        std::remove(path_.c_str());
        OptionsTest::TearDown();
    }
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the text is on disk before the options are read.
    void write(const std::string &text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string path_;
};

TEST_F(ListFileTest, TrimmedLinesAndLongLines)
{
    // A line of 600 characters, stored as two patterns of 511 and 89. The two letters show where
    // it is split.
    std::string long_line(511, 'a');
    long_line += std::string(89, 'b');
    // Blank lines give no pattern. A line of exactly 511 characters must give one pattern with no
    // empty one after it, and the last line counts without a line end.
    write("  first.txt  \n\n \t \n\tSECOND.TXT\t\n" + long_line + "\n" + std::string(511, 'c') + "\nlast.txt");
    parse({"-l", "!" + path_, "AFTER.TXT"});
    finish_options();
    std::vector<std::string> stored;
    for (uint16_t i = 0; i < name_store.count; ++i)
        stored.push_back(pattern(i));
    // The names of the list stand where the "!" argument stood, ahead of AFTER.TXT.
    std::vector<std::string> expected = {"FIRST.TXT",        "SECOND.TXT",       std::string(511, 'A'),
                                         std::string(89, 'B'), std::string(511, 'C'), "LAST.TXT",
                                         "AFTER.TXT"};
    EXPECT_EQ(stored, expected);
    // This table goes by argument, not by pattern: seven patterns came from two arguments, the
    // list file and AFTER.TXT.
    EXPECT_EQ(options.name_stored[0], 1);
    EXPECT_EQ(options.name_stored[1], 1);
}

// Returns what the action prints. It takes a plain function pointer, so a lambda passed here
// cannot capture anything.
std::string captured(void (*action)())
{
    testing::internal::CaptureStdout();
    action();
    // The program's stream has its own buffer; text not flushed before the capture ends would be
    // missing from the result.
    stream_flush(standard_output);
    return testing::internal::GetCapturedStdout();
}

TEST_F(OptionsTest, NameStoreGrowsBy1024AndStopsAtItsLimit)
{
    char name[16];
    for (uint16_t i = 0; i < 16000; ++i) {
        std::snprintf(name, sizeof name, "F%u", i);
        ASSERT_TRUE(store_name(name)) << i;
        // Capacity goes up in whole steps: name 1024 (counted from 0) brings it to 2048. At 15360
        // the next step would be 16384, which is cut to the limit of 16000.
        uint16_t slots = (uint16_t)((i / 1024u + 1u) * 1024u);
        if (slots > 16000)
            slots = 16000;
        ASSERT_EQ(name_store.capacity, slots) << i;
    }
    EXPECT_EQ(pattern(0), "F0");
    EXPECT_EQ(pattern(15999), "F15999");
    std::string output = captured([] { EXPECT_FALSE(store_name("over.txt")); });
    // The refused name is reported as typed, not upper-cased, and the count stays as it was.
    EXPECT_EQ(output, "Exceeded name limit of 16000 at over.txt\n");
    EXPECT_EQ(name_store.count, 16000);
}

TEST_F(OptionsTest, NameTooLargeForNearMemory)
{
    // Static, because the lambdas below cannot capture a local variable.
    static std::string huge;
    // One character more than the free near memory, even before the terminating zero is counted.
    huge.assign(near_free_bytes() + 1u, 'x');
    std::string output = captured([] { EXPECT_FALSE(store_name(huge.c_str())); });
    EXPECT_EQ(output, "No available memory to store " + huge + "\n");
    EXPECT_EQ(name_store.count, 0);
    // Lengths that do not fit 16 bits must not wrap into a small block.
    for (size_t length : {65535u, 65536u, 65537u}) {
        // With its terminating zero a text of 65535 characters needs 65536 bytes, which is 0 in 16
        // bits; the next two lengths would come out as 1 and 2.
        huge.assign(length, 'x');
        output = captured([] { EXPECT_FALSE(store_name(huge.c_str())); });
        // rfind from position 0 tests only how the output begins, which is enough to tell that the
        // name was refused.
        EXPECT_EQ(output.rfind("No available memory to store ", 0), 0u) << length;
        EXPECT_EQ(name_store.count, 0) << length;
    }
}

TEST_F(OptionsTest, BuiltinCommandLine)
{
    std::vector<std::string> comments = {
        "))-l  -y OUT\\ a\tb.txt\nShown\n",
        "))-l" + std::string(78, ' ') + "-y\n",  // the 81st character on is displayed
        "No built-in line\n",
        ")-y\n",
        "))-v",
    };
    FarPtr comment = far_alloc(256);
    // Writes the text and its terminating zero into the same far block each time; the zero cuts
    // off what a longer text left behind. The tokens go to process_argument, just as typed
    // arguments do.
    auto apply = [&](const std::string &text) {
        SetUp();
        for (size_t i = 0; i <= text.size(); ++i)
            far_put8(comment, (uint16_t)i, i < text.size() ? (uint8_t)text[i] : 0);
        return apply_builtin_command_line(comment, process_argument);
    };
    // The result is the offset at which the text to display begins, here just after the first line
    // end. The line's switches and names have been applied by then.
    EXPECT_EQ(apply(comments[0]), comments[0].find("Shown"));
    EXPECT_EQ(options.cmd_list, 1);
    EXPECT_EQ(options.assume_yes, 1);
    EXPECT_STREQ(options.target_directory, "OUT\\");
    EXPECT_EQ(names(), std::vector<std::string>{"a\tb.txt"});  // a tab is part of a token

    // The 80 characters after "))" are "-l" and 78 blanks, so display begins at 2 + 80 = 82 and
    // "-y" is shown, not applied.
    EXPECT_EQ(apply(comments[1]), 82u);
    EXPECT_EQ(options.cmd_list, 1);
    EXPECT_EQ(options.assume_yes, 0);

    // A comment that does not begin with "))" gives 0 and changes no option; a single ")" is not
    // enough.
    EXPECT_EQ(apply(comments[2]), 0u);
    EXPECT_EQ(options.cmd_list, 0);
    EXPECT_EQ(apply(comments[3]), 0u);
    EXPECT_EQ(options.assume_yes, 0);

    EXPECT_EQ(apply(comments[4]), 4u);  // ends at the zero
    EXPECT_EQ(options.cmd_verbose_list, 1);
    far_release(comment);
}

}  // namespace
