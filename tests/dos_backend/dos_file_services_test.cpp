// dos_file_services_test.cpp -- the DOS file-system services at register level, run
// against the scripted INT 21h: which calls are made, with which registers, and what
// their answers become.
#include <cstring>

#include <gtest/gtest.h>

#include "dos/file_services.h"
#include "dos/text.h"
#include "fatal_end.h"
#include "scripted_dos.h"

using namespace scripted;

namespace {

// The number DOS is scripted to give for the handle the code keeps. Handles that are closed again
// on the way get other numbers (6, 7, 8 or 9), so a check on bx shows which one was meant.
constexpr uint16_t handle = 5;

// dx can carry a whole host address here (some steps cast it to a pointer), so a drive number is
// compared by its low word only.
uint16_t low16(uintptr_t value) { return uint16_t(value); }

// The calls stream_attach and close_stream add around an open handle.
Step attach_step() { return {0x4201, [](Registers &r) { r.ax = 0, r.dx = 0; }}; }
Step close_step() { return {0x3E00}; }

// Takes a by value, so the caller's list stays as it was and can be extended again. The order
// matters: the steps of b are expected after those of a.
std::vector<Step> joined(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- long-name calls and the probe

TEST(LongNames, CallIsIssuedWithTheCarrySetAndAnUnknownFunctionFails)
{
    // A DOS without 71xxh returns AX = 7100h and leaves the carry as it found it.
    start(7, 10, {{0x7143, [](Registers &r) { r.ax = 0x7100; }}});
    Registers r;
    EXPECT_FALSE(lfn_call(0x7143, r));
    EXPECT_EQ(calls()[0].entry.carry, 1);
    EXPECT_EQ(dos_error_number, 0x7100);
    expect_done();

    // A refusal leaves its code, 3, in dos_error_number. The success that follows must set it back
    // to 0, so that an old error is not taken for a new one.
    start(7, 10, {{0x7143, fail(3)}, {0x7143, result_ax(0)}});
    EXPECT_FALSE(lfn_call(0x7143, r));
    EXPECT_EQ(dos_error_number, 3);
    EXPECT_TRUE(lfn_call(0x7143, r));
    EXPECT_EQ(dos_error_number, 0);
    expect_done();
}

TEST(LongNames, ProbeAsksDriveCOnlyFromDos7)
{
    // Below DOS 7 the probe makes no call at all. From 7 on, bit 14 of BX decides: 4002h has it
    // and turns long names on, 0002h lacks it. In the last case the carry is still set from the
    // call's entry, which counts as a refusal.
    struct Case {
        uint8_t major;
        std::vector<Step> steps;
        bool lfn;
    } cases[] = {
        {6, {}, false},
        {7, {{0x71A0, [](Registers &r) { r.carry = 0, r.bx = 0x4002; }}}, true},
        {7, {{0x71A0, [](Registers &r) { r.carry = 0, r.bx = 0x0002; }}}, false},
        {7, {{0x71A0, [](Registers &r) { r.ax = 0x7100; }}}, false},
    };
    for (const Case &c : cases) {
        start(c.major, 10, c.steps);
        probe_long_names();
        EXPECT_EQ(lfn_mode, c.lfn) << int(c.major);
        if (!calls().empty()) {
            EXPECT_EQ(calls()[0].dx_text, "C:\\");
            // CX gives the size of the buffer that receives the file system's name.
            EXPECT_EQ(calls()[0].entry.cx, 40u);
        }
        expect_done();
    }
}

// ---- opening streams

TEST(OpenStream, ModeStringsBecomeTheseOpens)
{
    // AL of 3Dh holds the access in its low bits and the sharing mode from bit 4 up: 40h is read
    // with deny-none, 21h is write and 22h read-write with deny-write. Function 3Ch has no place
    // for a sharing mode, so a new file is created (handle 9), closed and opened again through
    // 3Dh. On DOS 2, or with no_share_mode set, the sharing bits are gone (3D00h, 3D01h, 3D02h)
    // and the handle from 3Ch is kept.
    struct Case {
        const char *mode;
        uint8_t major, minor;
        uint16_t no_share;
        std::vector<Step> opening;  // up to the handle the stream wraps
        bool text;
    } cases[] = {
        {"r", 5, 0, 0, {{0x3D40, result_ax(handle)}}, true},
        {"rb", 5, 0, 0, {{0x3D40, result_ax(handle)}}, false},
        {"r+", 5, 0, 0, {{0x3D22, result_ax(handle)}}, true},
        {"rb+", 5, 0, 0, {{0x3D22, result_ax(handle)}}, false},
        {"r+b", 5, 0, 0, {{0x3D22, result_ax(handle)}}, false},
        {"w", 5, 0, 0, {{0x3C00, result_ax(9)}, {0x3E00}, {0x3D21, result_ax(handle)}}, true},
        {"wb+", 5, 0, 0, {{0x3C00, result_ax(9)}, {0x3E00}, {0x3D22, result_ax(handle)}}, false},
        {"a", 5, 0, 0, {{0x3D21, result_ax(handle)}}, true},
        {"ab", 5, 0, 0, {{0x3D21, fail(2)}, {0x3C00, result_ax(9)}, {0x3E00}, {0x3D21, result_ax(handle)}}, false},
        {"r", 2, 11, 0, {{0x3D00, result_ax(handle)}}, true},
        {"w", 2, 11, 0, {{0x3C00, result_ax(handle)}}, true},
        {"a", 2, 11, 0, {{0x3D01, fail(2)}, {0x3C00, result_ax(handle)}}, true},
        {"r+", 5, 0, 1, {{0x3D02, result_ax(handle)}}, true},
        {"wb", 5, 0, 1, {{0x3C00, result_ax(handle)}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on DOS " + std::to_string(c.major) + "." + std::to_string(c.minor) +
                     (c.no_share ? " with -s" : ""));
        bool append = c.mode[0] == 'a';  // an appending stream never asks where it is
        start(c.major, c.minor, append ? joined(c.opening, {close_step()}) : joined(c.opening, {attach_step(), close_step()}));
        no_share_mode = c.no_share;
        Stream *stream = open_stream("DIR\\FILE.TXT", c.mode);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->handle, handle);
        EXPECT_EQ((stream->flags & stream_text) != 0, c.text);
        for (const Call &call : calls())
            if (call.entry.ax >> 8 == 0x3D || call.entry.ax >> 8 == 0x3C)
                EXPECT_EQ(call.dx_text, "DIR\\FILE.TXT");
        // The handle made by 3Ch is the one closed before the reopen.
        for (size_t i = 1; i < calls().size(); ++i)
            if (calls()[i].entry.ax == 0x3E00 && calls()[i - 1].entry.ax == 0x3C00)
                EXPECT_EQ(calls()[i].entry.bx, 9u);
        close_stream(stream);
        EXPECT_EQ(calls().back().entry.bx, handle);
        expect_done();
    }
}

TEST(OpenStream, UnknownModeTouchesNothingAndAFailedOpenGivesNone)
{
    // With an empty script, the bad mode has to be turned down before DOS is asked for anything,
    // in the classic and in the long-name form alike.
    start(5, 0, {});
    EXPECT_EQ(open_stream("FILE.TXT", "x"), nullptr);
    use_long_name_forms();
    EXPECT_EQ(open_stream("FILE.TXT", "xw"), nullptr);
    expect_done();

    start(5, 0, {{0x3D40, fail(2)}});
    EXPECT_EQ(open_stream("MISSING.TXT", "r"), nullptr);
    expect_done();

    // The same failed open that open_stream reports as nullptr ends the run here. In this test
    // program that end arrives as a FatalEnd exception.
    start(5, 0, {{0x3D40, fail(2)}});
    EXPECT_THROW(open_stream_or_fail("MISSING.TXT", "r"), FatalEnd);
}

TEST(OpenStream, MinusMClearsTheAttributesBeforeAWrite)
{
    // Function 3Ch refuses an existing read-only file, so 4301h with CX = 0 has to come before it.
    start(5, 0, {{0x4301}, {0x3C00, result_ax(9)}, {0x3E00}, {0x3D21, result_ax(handle)}, attach_step(), close_step()});
    overwrite_readonly = 1;
    close_stream(open_stream_or_fail("RO.TXT", "w"));
    EXPECT_EQ(calls()[0].entry.cx, 0u);
    expect_done();
}

TEST(OpenStream, NewLongNameIsCreatedThenOpenedThroughItsAlias)
{
    const char *path = "C:\\Long Folder\\A long name.txt";
    // The attribute query fails, so the file is new: 716Ch creates it under its long name, and
    // only then can 7160h supply an alias. From there the classic create, close and reopen run on
    // the alias, because 3Ch and 3Dh take short names only. Handles 7, 8 and 5 keep the three
    // opens apart.
    start(7, 10,
          {{0x7143, fail(2)},
           {0x716C, result_ax(7)},
           {0x3E00},
           {0x7160, [](Registers &r) { r.carry = 0, std::strcpy(reinterpret_cast<char *>(r.di), "C:\\LONGFO~1\\ALONGN~1.TXT"); }},
           {0x3C00, result_ax(8)},
           {0x3E00},
           {0x3D21, result_ax(handle)},
           attach_step(),
           close_step()});
    use_long_name_forms();
    Stream *stream = open_stream(path, "wb");
    ASSERT_NE(stream, nullptr);
    close_stream(stream);
    const Registers &create = calls()[1].entry;
    EXPECT_EQ(calls()[1].si_text, path);
    // BX = 2 asks for read and write access. DX = 12h is create if missing (10h) plus truncate if
    // present (02h).
    EXPECT_EQ(create.bx, 2u);
    EXPECT_EQ(create.cx, 0u);
    EXPECT_EQ(create.dx, 0x12u);
    EXPECT_EQ(calls()[2].entry.bx, 7u);
    const Registers &alias = calls()[3].entry;
    // CL = 1 selects the short form of the path among the subfunctions of 7160h.
    EXPECT_EQ(alias.cx, 1u);
    EXPECT_EQ(calls()[3].si_text, path);
    EXPECT_EQ(calls()[4].dx_text, "C:\\LONGFO~1\\ALONGN~1.TXT");
    expect_done();
}

TEST(ShortName, SmallBufferIsRefusedWithoutAsking)
{
    start(7, 10, {});
    // 79 bytes are too few for the function: it answers 0 before 7160h is issued, and the script
    // is empty to match.
    char out[79];
    EXPECT_EQ(short_name_of("A long name.txt", out, sizeof out), 0);
    expect_done();
}

// ---- finding files

TEST(FindFile, LongNameRecordIsReadAndTheSearchClosed)
{
    start(7, 10,
          {{0x714E,
            [](Registers &r) {
                uint8_t *record = reinterpret_cast<uint8_t *>(r.di);
                // The filler makes a field read from a wrong offset show up as EEh bytes instead
                // of a harmless zero.
                std::memset(record, 0xEE, 318);
                record[0x00] = 0xA1;  // bit 7 is not an attribute
                // Both values are little-endian. 21 43 65 27 becomes 27654321h, with the time
                // 4321h in the low word and the date 2765h in the high one; 10 20 30 00 becomes
                // 302010h.
                const uint8_t stamp[4] = {0x21, 0x43, 0x65, 0x27}, size[4] = {0x10, 0x20, 0x30, 0x00};
                std::memcpy(record + 0x14, stamp, 4);
                std::memcpy(record + 0x20, size, 4);
                r.carry = 0;
                r.ax = 0x0033;  // search handle
            }},
           {0x71A1, result_ax(0)}});
    use_long_name_forms();
    FoundFile found{};
    EXPECT_TRUE(find_file("A long name.txt", 0x17, found));
    EXPECT_EQ(found.attributes, 0x21);
    EXPECT_EQ(found.stamp, 0x27654321u);
    EXPECT_EQ(found.size, 0x302010u);
    const Registers &search = calls()[0].entry;
    EXPECT_EQ(search.cx, 0x17u);
    // SI = 1 asks for the times in the DOS date and time format; otherwise the record would hold
    // 64-bit file times.
    EXPECT_EQ(search.si, 1u);
    EXPECT_EQ(calls()[0].dx_text, "A long name.txt");
    // The search handle from 714Eh must go back through 71A1h even though only the first match is
    // wanted, or DOS keeps it in use.
    EXPECT_EQ(calls()[1].entry.bx, 0x33u);
    expect_done();
}

TEST(FindFile, ClassicFormUsesATemporaryTransferAreaAndRestoresIt)
{
    uintptr_t area = 0;
    // The order is: note the current transfer area (2Fh), set a temporary one (1Ah), search (4Eh),
    // set the old one again (1Ah). The second step catches the temporary address so that the third
    // can fill in the found entry there.
    start(5, 0,
          {{0x2F00, [](Registers &r) { r.es = 0x1234, r.bx = 0x0080; }},
           {0x1A00, [&area](Registers &r) { area = r.dx; }},
           {0x4E00,
            [&area](Registers &) {
                uint8_t *block = reinterpret_cast<uint8_t *>(area);
                block[0x15] = 0x10;
                block[0x16] = 0x21, block[0x17] = 0x43;  // time
                block[0x18] = 0x65, block[0x19] = 0x27;  // date
                block[0x1A] = 0x00, block[0x1B] = 0x01, block[0x1C] = 0x00, block[0x1D] = 0x00;
            }},
           {0x1A00}});
    FileInfo info{};
    EXPECT_TRUE(get_file_info("DOCS", info));
    // Attribute 10h marks a folder, which gives kind 3. The archive bit, 20h, is not set, so
    // archived is 0.
    EXPECT_EQ(info.kind, 3);
    EXPECT_EQ(info.attributes, 0x10);
    EXPECT_EQ(info.archived, 0);
    EXPECT_EQ(info.stamp, 0x27654321u);
    EXPECT_EQ(info.size, 256u);
    EXPECT_EQ(calls()[1].entry.ds, data_segment);
    EXPECT_EQ(calls()[2].entry.cx, 0x17u);
    // 2Fh answers in ES:BX while 1Ah takes DS:DX, so the saved pair has to move to the other
    // registers to be restored.
    EXPECT_EQ(calls()[3].entry.ds, 0x1234);
    EXPECT_EQ(calls()[3].entry.dx, 0x0080u);
    expect_done();

    // A search that finds nothing must still put the old transfer area back, hence the fourth step
    // after the failure.
    start(5, 0, {{0x2F00}, {0x1A00}, {0x4E00, fail(18)}, {0x1A00}});
    EXPECT_FALSE(get_file_info("NONE", info));
    expect_done();
}

// ---- attributes, existence, deletion

TEST(Attributes, OnlyTheSettableBitsAreWritten)
{
    // 3Fh is cut to 27h: read-only, hidden, system and archive stay, while the volume label (08h)
    // and folder (10h) bits are dropped.
    start(5, 0, {{0x4301}});
    EXPECT_TRUE(set_attributes("A.TXT", 0x3F));
    EXPECT_EQ(calls()[0].entry.cx, 0x27u);
    expect_done();

    // One function, 7143h, serves both directions in the long-name form: BL = 0 reads the
    // attributes and BL = 1 writes them.
    start(7, 10, {{0x7143, [](Registers &r) { r.carry = 0, r.cx = 0x21; }}, {0x7143, fail(5)}});
    use_long_name_forms();
    EXPECT_EQ(get_attributes("a.txt"), 0x21);
    EXPECT_EQ(calls()[0].entry.bx, 0u);
    EXPECT_FALSE(set_attributes("a.txt", 0));
    EXPECT_EQ(calls()[1].entry.bx, 1u);
    expect_done();
}

TEST(FileAccess, ReadOnlyFileIsNotWritable)
{
    // Both calls see the same attributes, 21h. Mode 0 asks only whether the file exists; mode 2
    // asks for writing, which the read-only bit rules out. DOS reported no error, so file_access
    // itself sets number 5, access denied.
    start(5, 0, {{0x4300, [](Registers &r) { r.cx = 0x21; }}, {0x4300, [](Registers &r) { r.cx = 0x21; }}});
    EXPECT_TRUE(file_access("RO.TXT", 0));
    EXPECT_FALSE(file_access("RO.TXT", 2));
    EXPECT_EQ(dos_error_number, 5);
    expect_done();
}

TEST(FileExists, CriticalErrorsFailDuringTheTestFromDos31)
{
    // The INT 24h vector is read (3524h), pointed at fail_entry (2524h) and put back after the
    // query, even though the query fails. An empty drive thus gives a plain "no" instead of a
    // question to the user.
    start(5, 0,
          {{0x3524, [](Registers &r) { r.es = 0x0070, r.bx = 0x0123; }},
           {0x2524},
           {0x4300, fail(21)},
           {0x2524}});
    EXPECT_FALSE(file_exists("A:\\FILE.TXT"));
    EXPECT_EQ(calls()[1].entry.ds, fail_entry >> 16);
    EXPECT_EQ(calls()[1].entry.dx, fail_entry & 0xFFFF);
    EXPECT_EQ(calls()[3].entry.ds, 0x0070);
    EXPECT_EQ(calls()[3].entry.dx, 0x0123u);
    expect_done();

    // On DOS 3.0 a critical-error routine cannot answer "fail", so the vector is left alone and
    // only the query is made.
    start(3, 0, {{0x4300}});
    EXPECT_TRUE(file_exists("FILE.TXT"));
    expect_done();
}

TEST(FileInUse, DenyAllProbeFromDos3Only)
{
    // 3D10h opens for reading with deny-all, which fails with 32, a sharing violation, while
    // someone else holds the file. A probe that succeeds must close its handle at once.
    start(5, 0, {{0x3D10, result_ax(handle)}, {0x3E00}, {0x3D10, fail(32)}});
    EXPECT_FALSE(file_in_use("FREE.TXT"));
    EXPECT_TRUE(file_in_use("HELD.TXT"));
    expect_done();

    start(2, 11, {});
    EXPECT_FALSE(file_in_use("HELD.TXT"));
    start(5, 0, {});
    no_share_mode = 1;
    EXPECT_FALSE(file_in_use("HELD.TXT"));
    expect_done();
}

TEST(DeleteFile, RemovesARegularFileOnly)
{
    // The steps before a deletion: the in-use probe, the attributes, then an open whose only
    // purpose is to ask 4400h what the handle is. Bit 7 of the device word marks a character
    // device: 0002h is a disk file and goes on to 41h, 0084h stops there.
    auto regular = [](uint16_t device_word) {
        return std::vector<Step>{{0x3D10, result_ax(handle)}, {0x3E00}, {0x4300, [](Registers &r) { r.cx = 0x20; }},
                                 {0x3D40, result_ax(6)},
                                 {0x4400, [device_word](Registers &r) { r.dx = device_word; }},
                                 {0x3E00}};
    };
    start(5, 0, joined(regular(0x0002), {{0x4100}}));
    EXPECT_TRUE(delete_file("OUT.TXT"));
    EXPECT_EQ(calls()[4].entry.bx, 6u);
    EXPECT_EQ(calls().back().dx_text, "OUT.TXT");
    expect_done();

    start(5, 0, regular(0x0084));  // the NUL device: nothing is deleted
    EXPECT_FALSE(delete_file("NUL"));
    expect_done();

    start(5, 0, {{0x4300, [](Registers &r) { r.cx = 0x10; }}});  // a folder
    // Without sharing the in-use probe is left out, so the script begins at the attribute query.
    // The next start call puts the setting back, since the script after it expects the probe
    // again; settings like this one are therefore set after start.
    no_share_mode = 1;
    EXPECT_FALSE(delete_file("DOCS"));
    expect_done();

    start(5, 0, {{0x3D10, fail(32)}});  // held open elsewhere
    EXPECT_FALSE(delete_file("HELD.TXT"));
    expect_done();

    // DOS does not delete a read-only file, so the attributes are set to 0 just before 41h, after
    // every check has passed.
    start(5, 0, joined(regular(0), {{0x4301}, {0x4100}}));  // -m clears read-only first
    overwrite_readonly = 1;
    EXPECT_TRUE(delete_file("RO.TXT"));
    EXPECT_EQ(calls()[6].entry.cx, 0u);
    expect_done();
}

TEST(DeleteFile, LongNameFormTakesTheSearchAttributes)
{
    start(7, 10,
          {{0x7160, fail(2)}, {0x3D10, result_ax(handle)}, {0x3E00}, {0x7143, [](Registers &r) { r.carry = 0, r.cx = 0x20; }},
           {0x7160, fail(2)}, {0x3D40, result_ax(6)}, {0x4400}, {0x3E00}, {0x7141, result_ax(0)}});
    use_long_name_forms();
    EXPECT_TRUE(delete_file("a long name.txt"));
    const Registers &remove = calls().back().entry;
    // 25h admits read-only (01h), system (04h) and archive (20h) files. SI = 0 switches wildcard
    // matching off, so the name can only mean one file.
    EXPECT_EQ(remove.cx, 0x25u);
    EXPECT_EQ(remove.si, 0u);
    // Without an alias the path is used as given.
    EXPECT_EQ(calls()[1].dx_text, "a long name.txt");
    expect_done();
}

// ---- stamps and labels

TEST(SetFileTime, ReadOnlyFileIsStampedThroughAReadHandle)
{
    // Opening for read and write fails with 5 on a read-only file, but 5701h also works through a
    // handle opened for reading. The second open makes use of that, and the attributes need not be
    // touched.
    start(5, 0,
          {{0x3D22, fail(5)}, {0x3D40, result_ax(handle)}, attach_step(), {0x4400}, {0x5701}, close_step()});
    EXPECT_TRUE(set_file_time("RO.TXT", 0x27654321u));
    const Registers &stamp = calls()[4].entry;
    EXPECT_EQ(stamp.bx, handle);
    EXPECT_EQ(stamp.cx, 0x4321u);
    EXPECT_EQ(stamp.dx, 0x2765u);
    expect_done();

    // When the read-only open fails too, there is no handle to stamp or close, and the answer is
    // false without another call.
    start(5, 0, {{0x3D22, fail(5)}, {0x3D40, fail(5)}});
    EXPECT_FALSE(set_file_time("DOCS", 0));
    expect_done();
}

// The label search: the extended FCB asked for and the entry DOS "finds".
struct LabelSearch {
    uintptr_t area = 0;     // the transfer area given to DOS
    uintptr_t fcb = 0;      // the FCB searched with (in the call's frame: gone after it)
    uint8_t fcb_bytes[64] = {};  // what it held at the search
    bool present = false;
    // The steps hold a pointer to this object, so it has to outlive the call under test. The
    // present member is read when the search step runs, not when the list is built.
    std::vector<Step> steps()
    {
        return {{0x2F00, [](Registers &r) { r.es = 0x1234, r.bx = 0x0080; }},
                {0x1A00, [this](Registers &r) { area = r.dx; }},
                {0x1100,
                 [this](Registers &r) {
                     fcb = r.dx;
                     std::memcpy(fcb_bytes, reinterpret_cast<const uint8_t *>(fcb), sizeof fcb_bytes);
                     // The FCB functions report in AL: 00h for found, FFh for nothing found.
                     r.ax = present ? 0x1100 : 0x11FF;
                     if (present) {
                         uint8_t *entry = reinterpret_cast<uint8_t *>(area);
                         // An extended FCB entry: the marker FFh, the attribute at 6 (08h is the
                         // volume label), the drive at 7 (1 is A:) and at 8 the name, padded with
                         // blanks to 11 characters.
                         entry[0] = 0xFF;
                         entry[6] = 0x08;
                         entry[7] = 1;
                         std::memcpy(entry + 8, "OLDLABEL   ", 11);
                     }
                 }},
                {0x1A00}};
    }
};

TEST(VolumeLabel, Dos3ReplacesTheLabelByAHandleCall)
{
    LabelSearch search;
    search.present = true;
    // The old label is deleted through the entry the search left in the transfer area (13h). The
    // new one is then made as a file with attribute 08h, stamped and closed.
    start(5, 0, joined(search.steps(), {{0x1300}, {0x3C00, result_ax(handle)}, {0x5701}, {0x3E00}}));
    EXPECT_TRUE(set_volume_label("NEWLABEL", 'a', 0x27654321u));
    const uint8_t *fcb = search.fcb_bytes;
    EXPECT_EQ(fcb[0], 0xFF);
    EXPECT_EQ(fcb[6], 0x08);
    EXPECT_EQ(fcb[7], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(fcb + 8), 11), "???????????");
    EXPECT_EQ(calls()[3].entry.ds, 0x1234);  // the old transfer area is back before the delete
    EXPECT_EQ(calls()[4].entry.dx, search.area);
    EXPECT_EQ(calls()[5].dx_text, "a:NEWLABEL");
    EXPECT_EQ(calls()[5].entry.cx, 0x08u);
    EXPECT_EQ(calls()[6].entry.cx, 0x4321u);
    expect_done();

    LabelSearch none;
    // With no label found the delete is left out. Drive letter 0 means the current drive: the
    // FCB's drive byte is 0 and the path has no "a:" in front.
    start(3, 30, joined(none.steps(), {{0x3C00, fail(5)}}));
    EXPECT_FALSE(set_volume_label("NEWLABEL", 0, 0));
    EXPECT_EQ(none.fcb_bytes[7], 0);
    EXPECT_EQ(calls()[4].dx_text, "NEWLABEL");
    expect_done();
}

TEST(VolumeLabel, Dos2RenamesOrCreatesTheFcbEntry)
{
    LabelSearch found;
    found.present = true;
    // An existing label is renamed in place (17h). 2903h first parses the new text into the FCB;
    // bit 1 of AL leaves the drive byte as it is when the text names no drive.
    start(2, 11, joined(found.steps(), {{0x2903}, {0x1700, result_ax(0x1700)}}));
    EXPECT_TRUE(set_volume_label("NEWLABEL", 'B', 0));
    EXPECT_EQ(calls()[4].si_text, "NEWLABEL");
    // The 7-byte extension plus the new name's place at 11h of a rename FCB make 18h. The parser
    // writes the drive first and the name one byte later, so it is pointed at 17h.
    EXPECT_EQ(calls()[4].entry.di, found.area + 0x17);  // the new-name field's drive byte
    EXPECT_EQ(calls()[5].entry.dx, found.area);
    expect_done();

    LabelSearch none;
    // Without an old label the name is parsed into the search FCB itself, behind its 7-byte
    // extension, and the entry is created (16h) and closed (10h).
    start(2, 11, joined(none.steps(), {{0x2903}, {0x1600, result_ax(0x1600)}, {0x1000, result_ax(0x1000)}}));
    EXPECT_TRUE(set_volume_label("NEWLABEL", 'B', 0));
    EXPECT_EQ(calls()[4].entry.di, none.fcb + 7);
    EXPECT_EQ(calls()[5].entry.dx, none.fcb);
    EXPECT_EQ(calls()[6].entry.dx, none.fcb);
    expect_done();

    LabelSearch refused;
    // AL = FFh from 16h means the entry was not created, so there is nothing to close and the
    // answer is false.
    start(2, 11, joined(refused.steps(), {{0x2903}, {0x1600, result_ax(0x16FF)}}));
    EXPECT_FALSE(set_volume_label("NEWLABEL", 0, 0));
    expect_done();
}

// ---- drives, devices, case map, standard output

TEST(DriveSpace, FiguresAndFallbacks)
{
    // 4 sectors of 512 bytes make a cluster of 2048 bytes, and 1000 free clusters make 2048000
    // bytes.
    auto space = [](Registers &r) { r.ax = 4, r.bx = 1000, r.cx = 512; };
    start(5, 0, {{0x3600, space}, {0x3600, space}, {0x3600, result_ax(0xFFFF)}, {0x3600, result_ax(0xFFFF)}});
    EXPECT_EQ(disk_free_bytes("  b:\\OUT"), 2048000u);
    // Blanks before the drive letter are skipped and b: becomes 2. A path without a drive asks for
    // 0, the current one.
    EXPECT_EQ(low16(calls()[0].entry.dx), 2);
    EXPECT_EQ(cluster_bytes("OUT"), 2048u);
    EXPECT_EQ(low16(calls()[1].entry.dx), 0);
    // AX = FFFFh means an invalid drive. The fallbacks are then 7FFFFFFFh bytes free, so an
    // unknown drive looks roomy rather than full, and a cluster of 1024 bytes.
    EXPECT_EQ(disk_free_bytes("Q:"), 0x7FFFFFFFu);
    EXPECT_EQ(cluster_bytes("Q:"), 1024u);
    expect_done();
}

TEST(RemovableDrive, IoctlFromDos3AndAOrBBefore)
{
    // 4408h answers 0 for removable and 1 for fixed, and a failed call counts as not removable.
    // For a path without a drive, 19h comes first: its AL = 2 means C: counted from 0, while 4408h
    // counts from 1 and gets 3.
    start(5, 0, {{0x4408, result_ax(0)}, {0x4408, result_ax(1)}, {0x4408, fail(15)}, {0x1900, result_ax(0x1902)}, {0x4408, result_ax(0)}});
    EXPECT_TRUE(is_removable_drive("a:\\"));
    EXPECT_EQ(calls()[0].entry.bx, 1u);
    EXPECT_FALSE(is_removable_drive("C:\\"));
    EXPECT_FALSE(is_removable_drive("Z:"));
    EXPECT_TRUE(is_removable_drive("FILE"));
    EXPECT_EQ(calls()[4].entry.bx, 3u);  // the current drive counted from A: = 1
    expect_done();

    // Before DOS 3 the letter alone decides, and only a path without a drive needs a call: AL = 1
    // is B:, so the answer is true.
    start(2, 11, {{0x1900, result_ax(0x1901)}});
    EXPECT_TRUE(is_removable_drive("B:"));
    EXPECT_FALSE(is_removable_drive("C:"));
    EXPECT_TRUE(is_removable_drive("FILE"));
    expect_done();
}

TEST(UpcaseString, CountryCaseMapForHighBytesAskedOnce)
{
    start(5, 0,
          {{0x3800, [](Registers &r) {
                uint8_t *info = reinterpret_cast<uint8_t *>(r.dx);
                // The case-map routine's far address is stored at offset 18 with its offset word
                // first: 34 12 00 F0 is F000:1234.
                const uint8_t routine[4] = {0x34, 0x12, 0x00, 0xF0};
                std::memcpy(info + 18, routine, 4);
            }}});
    char text[] = "ab\x81z\x91";
    upcase_string(text);
    EXPECT_STREQ(text, "AB\x80Z\x90");
    // Only the two bytes from 80h up went through the country routine; a, b and z were raised
    // without it.
    ASSERT_EQ(case_map_calls.size(), 2u);
    EXPECT_EQ(case_map_calls[0].routine, 0xF0001234u);
    EXPECT_EQ(case_map_calls[0].c, 0x81);
    char again[] = "\x85";
    // The script holds a single 3800h step, so this second string has to use the routine address
    // remembered from the first.
    upcase_string(again);
    EXPECT_STREQ(again, "\x84");
    expect_done();

    // A failed query is remembered as well: two calls share one step, and high bytes stay as they
    // are.
    start(5, 0, {{0x3800, fail(2)}});
    char kept[] = "x\x81";
    upcase_string(kept);
    upcase_string(kept);
    EXPECT_STREQ(kept, "X\x81");
    expect_done();

    start(2, 11, {});
    char old[] = "\x81q";
    upcase_string(old);
    EXPECT_STREQ(old, "\x81Q");
    // In the long-name form upcase_name leaves the text alone, so the case of a long name is kept.
    use_long_name_forms();
    char long_name[] = "keep";
    upcase_name(long_name);
    EXPECT_STREQ(long_name, "keep");
    expect_done();
}

TEST(StandardOutput, ReopenedOnADeviceThroughForceDuplicate)
{
    // 46h makes handle 1 refer to the newly opened device. The first handle is then surplus and is
    // closed, which leaves the duplicate open.
    start(5, 0, {{0x3D01, result_ax(handle)}, {0x4600}, {0x3E00}});
    EXPECT_TRUE(reopen_standard_output("NUL"));
    EXPECT_EQ(calls()[0].dx_text, "NUL");
    EXPECT_EQ(calls()[1].entry.bx, handle);
    EXPECT_EQ(calls()[1].entry.cx, 1u);
    EXPECT_EQ(calls()[2].entry.bx, handle);
    expect_done();

    start(5, 0, {{0x3D01, fail(2)}});
    EXPECT_FALSE(reopen_standard_output("CON"));
    expect_done();
}

TEST(Handles, WriteOfNothingNeverReachesDos)
{
    // A DOS write of zero bytes cuts the file off at its current position, so a length of 0 is
    // answered without a call. The script has steps for the two real writes only.
    start(5, 0, {{0x4000, result_ax(3)}, {0x4000, fail(5)}});
    EXPECT_EQ(handle_write(1, "", 0), 0);
    EXPECT_EQ(handle_write(1, "abc", 3), 3);
    EXPECT_EQ(handle_write(1, "abc", 3), -1);
    expect_done();
}

TEST(Handles, SeekSplitsAndJoinsTheOffset)
{
    // The offset -2 is FFFFFFFEh and goes out as CX = FFFFh, DX = FFFEh. The new position comes
    // back in DX:AX: 0001h and 86A0h join to 186A0h, which is 100000.
    start(5, 0, {{0x4202, [](Registers &r) { r.dx = 0x0001, r.ax = 0x86A0; }}});
    EXPECT_EQ(handle_seek(4, -2, seek_from_end), 100000);
    EXPECT_EQ(calls()[0].entry.cx, 0xFFFFu);
    EXPECT_EQ(calls()[0].entry.dx, 0xFFFEu);
    expect_done();
}

}  // namespace
