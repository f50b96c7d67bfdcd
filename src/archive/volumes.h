// volumes.h -- the run over the program's own file and its continuation volumes.
#pragma once

namespace full {

void process_volumes();

}  // namespace full
