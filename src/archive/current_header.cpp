// current_header.cpp -- the current header state.
#include "archive/current_header.h"

FileHeader header;
MainHeader main_header;
char *archive_path;
char name_buffer[name_size];
FarPtr comment_buffer;
Stream *archive_file;
