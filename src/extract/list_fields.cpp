// list_fields.cpp -- figures and texts of a listing line.
#include "extract/list_fields.h"

#include "dos/file_services.h"
#include "dos/text.h"

void attribute_string(uint16_t attributes, char *text)
{
    text_copy(text, "---W", 5);
    if (attributes & attribute_archive)
        text[0] = 'A';
    if (attributes & attribute_system)
        text[1] = 'S';
    if (attributes & attribute_hidden)
        text[2] = 'H';
    if (attributes & attribute_read_only)
        text[3] = 'R';
}
