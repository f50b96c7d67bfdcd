# src/full: KOVSFXV's options and run state (modules the tests link), and its entry
# with the fatal path and help text, which a test harness replaces.
kov_sources(
  FULL
    options.cpp
    run_state.cpp
  FULL_PROGRAM
    driver.cpp
    help_text.cpp
)
