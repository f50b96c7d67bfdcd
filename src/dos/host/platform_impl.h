// platform_impl.h (host) -- C library primitives and target constants of the Linux build.
#pragma once
#include <stddef.h>
#include <string.h>

// Linux text files keep their line ends: text-mode streams translate nothing.
constexpr bool text_streams_translate_crlf = false;
