// envelope_reads_test.cpp -- which DOS calls the envelope check makes when the
// envelope is missing: it must give up without reading the file before it.
#include <gtest/gtest.h>

#include "crypt/envelope.h"
#include "decode/crc32.h"
#include "dos/stream.h"
#include "scripted_dos.h"

using namespace scripted;

namespace {

constexpr int16_t archive_handle = 5;
constexpr int16_t output_handle = 1;

Step attach_step() { return {0x4201, [](Registers &r) { r.ax = 0, r.dx = 0; }}; }
// The line the check prints, written at once as the console is.
Step message_step() { return {0x4000, [](Registers &r) { r.ax = r.cx; }}; }

class EnvelopeReads : public testing::Test {
protected:
    void SetUp() override
    {
        build_crc32_table();
        start(5, 0, {attach_step(), attach_step()});
        saved_output_ = standard_output;
        standard_output = stream_attach(output_handle, stream_writable | stream_immediate);
        archive_ = stream_attach(archive_handle, stream_readable);
        expect_done();
    }
    void TearDown() override
    {
        start(5, 0, {{0x3E00}, {0x3E00}});
        stream_close(archive_);
        stream_close(standard_output);
        standard_output = saved_output_;
    }

    Stream *saved_output_ = nullptr;
    Stream *archive_ = nullptr;
};

TEST_F(EnvelopeReads, PositionPastTheEndSeeksThereReadsNothingAndFails)
{
    constexpr uint32_t position = 0x00123456;
    start(5, 0,
          {message_step(),
           {0x4200, [](Registers &r) {  // reached: the position, past the end
                uint16_t low = r.dx;
                r.dx = r.cx, r.ax = low;
            }},
           {0x3F00, result_ax(0)}});  // nothing there
    char text[80] = {};
    EXPECT_EQ(verify_envelope(archive_, position, text), 1);
    expect_done();
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[0].entry.cx, sizeof "*** Verifying KOV-SECURITY envelope ... " - 1);
    EXPECT_EQ(calls()[1].entry.bx, archive_handle);
    EXPECT_EQ(calls()[1].entry.cx, 0x0012u);
    EXPECT_EQ(calls()[1].entry.dx, 0x3456u);
    EXPECT_EQ(calls()[2].entry.bx, archive_handle);
}

TEST_F(EnvelopeReads, PositionBeyondSignedOffsetsIsNotEvenSought)
{
    start(5, 0, {message_step()});
    char text[80] = {};
    EXPECT_EQ(verify_envelope(archive_, 0x80000000u, text), 1);
    expect_done();
}

}  // namespace
