// help_text.cpp -- the usage text of KOVSFXV.
#include "dos/format.h"
#include "full/options.h"

namespace full {

namespace {

// Holds the usage screen as constant text, which print_usage writes in one call. The letters are
// repeated by hand from the switch tables in options.cpp, so a change there has to be made here
// too.
const char usage_line[] = "Usage: KOVSFXV [-command] [-switch(s)] [directory\\] [file(s)]\n";

// The right-hand entries written with a dash are the letters that follow z, as in -zao, and not
// switches of their own.
const char summary[] =
    "Commands:\n"
    "e: Extract files            v: Verbosely list contents\n"
    "l: List contents            x: eXtract files with paths (default)\n"
    "t: Test contents\n"
    "Switches:\n"
    "a: skip security check      u: Update files\n"
    "b: prompt for directory     w: Write to filename\n"
    "c: skip time stamp Check    y: assume Yes on all queries\n"
    "d: check Disk space         z: assume yes for queries\n"
    "f: Freshen existing files      a - append file\n"
    "g: unGarble with password      c - create directory\n"
    "h: display this screen         k - disk space check\n"
    "i: no progress Indicator       m - ok to extract\n"
    "j: process Win95 archive       n - new filename prompt\n"
    "k: skip preset options         o - overwrite file\n"
    "m: overwrite readonly          r - erase type-ahead\n"
    "n: only New files              v - proceed to next volume\n"
    "o: set encryption module    #: start install at disk N\n"
    "p: match with Pathname      $: extract volume label\n"
    "r: set Recover mode         @: display program option\n"
    "s: disable file Share mode\n"
    "\n"
    "This self-extracting module is part of the KOV archiver. Questions about the\n"
    "self-extractor itself go to KOV Software. Please do not contact KOV Software\n"
    "about the application this archive installs: its own publisher supports it.\n";

}  // namespace

// The texts are passed as values and not as the format, so a percent sign added to them would
// print as it stands.
void print_usage() { print("%s%s", usage_line, summary); }

}  // namespace full
