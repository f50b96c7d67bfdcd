# src/run: the seam between the core and the programs, and the allocators.
kov_sources(
  CORE
    memory.cpp
)
