// host_runtime.cpp -- the platform services of the Linux build, over POSIX.
//
// DOS handles are file descriptors; the near and far heaps are two arenas of fixed
// size, so that memory figures and exhaustion behave the same from run to run; a
// break (SIGINT) is noted by the signal handler and acted on at the next keyboard
// poll or console read, as DOS acts on Ctrl-Break at its console calls. Every other
// signal whose default action ends the process ends the run the same way (exit code
// 11, no partial file left), but for the faults of the program itself; SIGPIPE and
// SIGXFSZ are ignored, so that the failed write they stand for takes the program's
// own path ("Can't write file. Disk full?").
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "dos/arena.h"
#include "dos/heap.h"
#include "dos/host/host_backend.h"
#include "dos/platform.h"
#include "dos/stream.h"

namespace {

constexpr uint32_t near_heap_bytes = 60u * 1024u;
constexpr uint32_t far_heap_bytes = 4u * 1024u * 1024u;

alignas(16) uint8_t near_region[near_heap_bytes];
Arena near_arena;
Arena far_arena;

void (*break_routine)() = nullptr;
volatile sig_atomic_t break_pending = 0;  // the signal that asks for the end, or 0

// The real-time signals end the process too (see each_breaking_signal). Left out:
// SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS and SIGABRT, which a fault of the
// program raises, where returning would run the faulting instruction again; and
// SIGKILL and SIGSTOP, which no program can catch.
const int breaking_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
const int ignored_signals[] = {SIGPIPE, SIGXFSZ};

void on_interrupt_signal(int number) { break_pending = number; }

template <class Act>
void each_breaking_signal(Act act)
{
    for (int number : breaking_signals)
        act(number);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        act(number);
}

int acted_signal = SIGINT;  // the one default_break_action raises again

void act_on_pending_break()
{
    if (break_pending && break_routine != nullptr) {
        acted_signal = break_pending;
        break_pending = 0;
        break_routine();
    }
}

bool is_null_device(const struct stat &info)
{
    struct stat null_info;
    return S_ISCHR(info.st_mode) && stat("/dev/null", &null_info) == 0 && info.st_rdev == null_info.st_rdev;
}

}  // namespace

int host_original_stdout = -1;

DosVersion dos_version() { return DosVersion{7, 10}; }

int32_t handle_read(int16_t handle, void *dst, uint16_t count)
{
    for (;;) {
        ssize_t got = read(handle, dst, count);
        if (got >= 0)
            return (int32_t)got;
        if (errno != EINTR)
            return -1;
        act_on_pending_break();
    }
}

int32_t handle_read_far(int16_t handle, FarPtr dst, uint16_t count) { return handle_read(handle, dst.address, count); }

int32_t handle_write(int16_t handle, const void *src, uint16_t count)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(src);
    uint16_t done = 0;
    while (done < count) {
        ssize_t put = write(handle, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return done > 0 ? done : -1;
        done = (uint16_t)(done + put);
    }
    return done;
}

int32_t handle_write_far(int16_t handle, FarPtr src, uint16_t count) { return handle_write(handle, src.address, count); }

int32_t handle_seek(int16_t handle, int32_t offset, SeekOrigin origin)
{
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t reached = lseek(handle, offset, whence[origin]);
    if (reached < 0 || reached > 0x7FFFFFFF)
        return -1;
    return (int32_t)reached;
}

void handle_close(int16_t handle) { close(handle); }

uint16_t handle_device_info(int16_t handle)
{
    struct stat info;
    if (fstat(handle, &info) != 0)
        return 0;
    if (!S_ISCHR(info.st_mode))
        return 0;
    return is_null_device(info) ? 0x84 : 0x80;
}

bool handle_redirect(int16_t target, int16_t source) { return dup2(source, target) >= 0; }

void terminate_process(uint16_t code) { _exit(code); }

bool own_executable_path(char *buffer, uint16_t size)
{
    if (size < 2)
        return false;
    ssize_t length = readlink("/proc/self/exe", buffer, size - 1u);
    if (length <= 0)
        return false;
    buffer[length] = '\0';
    return true;
}

TimeOfDay time_of_day()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{(uint8_t)local.tm_hour, (uint8_t)local.tm_min, (uint8_t)local.tm_sec,
                     (uint8_t)(now.tv_nsec / 10000000)};
}

void sleep_seconds(uint16_t count)
{
    struct timespec wait{count, 0};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
        act_on_pending_break();
}

void poll_keyboard() { act_on_pending_break(); }

bool key_waiting()
{
    act_on_pending_break();
    if (!isatty(0))
        return false;
    struct pollfd input{0, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

void read_key_no_echo()
{
    char key;
    handle_read(0, &key, 1);
}

uint16_t console_read_line(char *buffer, uint8_t max)
{
    uint16_t length = 0;
    char c;
    while (handle_read(0, &c, 1) == 1 && c != '\n' && c != '\r') {
        if (length + 1u < max)
            buffer[length++] = c;
    }
    buffer[length] = '\0';
    return length;
}

void console_write_char(char c) { handle_write(1, &c, 1); }

char console_read_key_flushed()
{
    char key = 0;
    handle_read(0, &key, 1);
    return key;
}

bool install_break_routine(void (*routine)())
{
    break_routine = routine;
    struct sigaction action{};
    action.sa_handler = on_interrupt_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting read returns and sees the break
    bool installed = true;
    each_breaking_signal([&](int number) { installed = sigaction(number, &action, nullptr) == 0 && installed; });
    for (int number : ignored_signals)
        signal(number, SIG_IGN);
    return installed;
}

void ignore_further_breaks()
{
    each_breaking_signal([](int number) { signal(number, SIG_IGN); });
    break_routine = nullptr;
}

bool install_critical_error_routine(CriticalAnswer (*)(const CriticalError &)) { return true; }

void default_break_action()
{
    stream_flush_all();
    signal(acted_signal, SIG_DFL);
    raise(acted_signal);
    _exit(3);
}

void *near_alloc(uint16_t bytes) { return arena_alloc(near_arena, bytes); }
void near_release(void *block) { arena_release(near_arena, block); }
uint16_t near_free_bytes()
{
    uint32_t free = arena_largest_free(near_arena);
    return free > 0xFFFFu ? 0xFFFFu : (uint16_t)free;
}

FarPtr far_alloc(uint32_t bytes) { return FarPtr{static_cast<uint8_t *>(arena_alloc(far_arena, bytes))}; }
void far_release(FarPtr block) { arena_release(far_arena, block.address); }
uint32_t far_free_bytes() { return arena_largest_free(far_arena); }

void host_start_runtime()
{
    arena_init(near_arena, near_region, near_heap_bytes);
    static uint8_t *far_region = static_cast<uint8_t *>(malloc(far_heap_bytes));
    arena_init(far_arena, far_region, far_heap_bytes);
    host_original_stdout = dup(1);
    if (host_original_stdout >= 0)
        fcntl(host_original_stdout, F_SETFD, FD_CLOEXEC);
    standard_input = stream_attach(0, stream_readable | stream_text);
    standard_output = stream_attach(1, stream_writable | stream_text);
    standard_error = stream_attach(2, stream_writable | stream_immediate);
    host_update_output_mode();
}

void host_update_output_mode()
{
    if (standard_output == nullptr)
        return;
    if (isatty(1))
        standard_output->flags |= stream_immediate;
    else
        standard_output->flags &= (uint8_t)~stream_immediate;
}
