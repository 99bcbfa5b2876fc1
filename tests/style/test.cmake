# The house style of .clang-format, kept by every C++ source of ours.
# Labelled, so that scripts/test runs it as a stage of its own.
add_test(NAME Style.SourcesKeepClangFormat COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/format_check.sh" "${CMAKE_SOURCE_DIR}")
set_tests_properties(Style.SourcesKeepClangFormat PROPERTIES LABELS style)
