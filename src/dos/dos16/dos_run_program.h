// dos_run_program.h -- the pieces of run_program on DOS that the backend's tests
// check on the host.
#pragma once
#include <stdint.h>

#include "dos/far_memory.h"

constexpr uint16_t command_tail_size = 128;
constexpr uint16_t command_tail_room = 126;  // characters between the count byte and the carriage return
constexpr uint16_t environment_block_limit = 8192;

// The command tail of arguments in tail (command_tail_size bytes): a count byte, a
// blank before each argument, a carriage return. False when it passes the room.
bool build_command_tail(const char *const *arguments, char *tail);
// The child's environment: the strings of environment, each with its zero, an extra
// zero, the word 1 and program with its zero, in a far block of its own (released
// by the caller). None when the block would reach 8192 bytes or memory lacks.
FarPtr build_environment_block(FarPtr environment, const char *program);
