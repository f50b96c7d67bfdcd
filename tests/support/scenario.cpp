// scenario.cpp -- the scenario registry and the texts every scenario expects.
#include "scenario.h"

#include <cstdio>

namespace e2e {

// Keeps the list of scenarios and builds the header lines their expected output starts with.
// Register objects defined at namespace scope call their maker during start-up and append to the
// one list; the text functions build on each other, from banner and stamp_text up to the
// processing lines.
std::vector<Scenario> &all_scenarios()
{
    // Built on first use, so registrars in several source files can run in whichever order
    // start-up takes.
    static std::vector<Scenario> scenarios;
    return scenarios;
}

Register::Register(std::function<std::vector<Scenario>()> make)
{
    for (Scenario &s : make())
        all_scenarios().push_back(std::move(s));
}

std::string banner()
{
    return "KOVSFXV 2.60 - KOV Archive Self-Extractor. SFX.EXE -? for help.\n"
           "Copyright (c) 1991-1997 KOV Software. All rights reserved. Nov 16 1997\n"
           "\n";
}

std::string compact_banner()
{
    return "KOVSFX 2.50a - KOV Archive Self-Extractor. SFX.EXE -? for help.\n"
           "Copyright (c) 1991-1997 KOV Software. All rights reserved.\n"
           "\n";
}

std::string compact_processing(uint32_t created)
{
    return compact_banner() + "Processing archive: @SFX@\nArchive date      : " + stamp_text(created) + "\n";
}

std::string stamp_text(uint32_t stamp)
{
    char text[32];
    // Example: 0x23706000 has year field 17, month 11, day 16 and hour 12, giving 1997-11-16
    // 12:00:00. Seconds are stored halved.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned((stamp >> 25) + 1980),
                  unsigned((stamp >> 21) & 0x0F), unsigned((stamp >> 16) & 0x1F), unsigned((stamp >> 11) & 0x1F),
                  unsigned((stamp >> 5) & 0x3F), unsigned((stamp & 0x1F) * 2));
    return text;
}

std::string processing(uint32_t created, std::optional<uint32_t> modified)
{
    std::string text = banner() + "Processing archive: @SFX@\nArchive created: " + stamp_text(created);
    if (modified)
        text += ", modified: " + stamp_text(*modified);
    return text + "\n";
}

}  // namespace e2e
