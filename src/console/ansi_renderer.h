// ansi_renderer.h -- the ANSI screen interpreter for comments.
#pragma once

// Feeds one character to the interpreter.
void ansi_put(char c);
