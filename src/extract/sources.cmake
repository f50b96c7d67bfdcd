# src/extract: names and the list fields in the core (KOVSFX shares them); the full
# program's selection, existing-file policy, extraction and listing.
kov_sources(
  CORE
    list_fields.cpp
    names.cpp
  FULL
    display_name.cpp
    extract_member.cpp
    file_policy.cpp
    link_member.cpp
    listing.cpp
    selection.cpp
)
