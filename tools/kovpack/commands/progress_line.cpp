// progress_line.cpp -- redrawn in place with a carriage return; "\033[K" erases
// what a longer earlier line left.
#include "progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace kov {

namespace {

// Formats and redraws a one-line status on standard error. The constructor draws the first state
// at once; update then redraws only when this interval has passed since last_draw_, so callers may
// report as often as they like. draw builds the text and sends it with its controls in a single
// write. finish erases the line and turns drawing off for good.
constexpr auto redraw_interval = std::chrono::milliseconds(250);

void put(const std::string &text)
{
    ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

}  // namespace

std::string size_text(uint64_t bytes)
{
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%u B", unsigned(bytes));
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / 1024);
    else if (bytes < 1024ull * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024 * 1024));
    else
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / (1024.0 * 1024 * 1024));
    return text;
}

ProgressLine::ProgressLine(uint64_t total, bool enabled)
    : total_(total), drawing_(enabled && isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now()),
      last_draw_(start_)
{
    if (drawing_)
        draw(0);
}

ProgressLine::~ProgressLine() { finish(); }

std::string ProgressLine::text(uint64_t done, uint64_t total, double seconds)
{
    if (done > total)
        done = total;
    // An empty job counts as complete, which also avoids a division by zero.
    unsigned percent = total == 0 ? 100 : unsigned(done * 100 / total);
    std::string line = size_text(done) + " of " + size_text(total) + "  " + std::to_string(percent) + "%";
    // Too early, or with nothing done, there is no usable speed to divide by.
    if (seconds > 0.2 && done > 0) {
        double speed = double(done) / seconds;
        line += "  " + size_text(uint64_t(speed)) + "/s";
        // Rounded to the nearest second: 3 MB of 12 MB after 1.5 s is 2 MB/s, 4.5 s remain, shown
        // as 0:05.
        unsigned left = unsigned(double(total - done) / speed + 0.5);
        char remaining[32];
        std::snprintf(remaining, sizeof remaining, "  %u:%02u left", left / 60, left % 60);
        line += remaining;
    }
    return line;
}

void ProgressLine::update(uint64_t done)
{
    if (!drawing_)
        return;
    auto now = std::chrono::steady_clock::now();
    if (now - last_draw_ < redraw_interval)
        return;
    last_draw_ = now;
    draw(done);
}

void ProgressLine::draw(uint64_t done)
{
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    put("\r" + text(done, total_, seconds) + "\033[K");
    drawn_ = true;
}

void ProgressLine::finish()
{
    if (drawing_ && drawn_)
        put("\r\033[K");
    drawing_ = false;
}

}  // namespace kov
