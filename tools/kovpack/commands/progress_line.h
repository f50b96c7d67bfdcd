// progress_line.h -- the line on standard error that shows long work: bytes done,
// the percentage, the speed and the time left. Drawn only when standard error is a
// terminal (and not under -q), at most four times a second, and cleared at the end.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace kov {

class ProgressLine {
public:
    // total: the bytes the work will handle; enabled: the caller's wish (-q clears it).
    ProgressLine(uint64_t total, bool enabled);
    ~ProgressLine();  // clears the line
    // Work done so far, in bytes from the start.
    void update(uint64_t done);
    // Removes the line; later updates draw nothing.
    void finish();
    bool drawing() const { return drawing_; }

    // The text of the line (without the terminal controls), for a given moment.
    static std::string text(uint64_t done, uint64_t total, double seconds);

private:
    void draw(uint64_t done);
    uint64_t total_;
    bool drawing_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
};

// The size in bytes, KB, MB or GB with one decimal.
std::string size_text(uint64_t bytes);

}  // namespace kov
