// envelope.cpp -- the envelope check is not built yet: a secured archive says so
// and goes on.
#include "crypt/envelope.h"

#include "dos/format.h"

uint16_t verify_envelope(Stream *, uint32_t, char *)
{
    print_text("*** KOV-SECURITY envelope not verified by this build\n");
    return 0;
}
