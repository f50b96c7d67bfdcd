# src/console: questions, progress, comments, break and critical errors; all of them
# the full program's (KOVSFX has its own console in compact/).
kov_sources(
  FULL
    ansi_renderer.cpp
    break_handling.cpp
    comment_display.cpp
    critical_error.cpp
    display_program.cpp
    progress.cpp
    query.cpp
)
