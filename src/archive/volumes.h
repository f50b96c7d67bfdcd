// volumes.h -- the run over the program's own file and its continuation volumes.
#pragma once

void process_volumes();
