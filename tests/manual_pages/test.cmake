# Both manual pages format without a warning in a UTF-8 and in a plain ASCII
# terminal (man in a locale without UTF-8), and show the xscreensaver line as
# it must be typed.
foreach(page saver/sszek.6 aphorism/zek/zek.6)
  get_filename_component(name "${page}" NAME)
  add_test(NAME ManualPages.FormatWithoutWarnings/${name}
    COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/format_check.sh" "${CMAKE_SOURCE_DIR}/${page}")
endforeach()
add_test(NAME ManualPages.ShowTheProgramsLineAsTyped
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/format_check.sh" "${CMAKE_SOURCE_DIR}/saver/sszek.6"
    "\"ZEK\"   sszek --root   \\n\\")
# What --help lists and what the manual page's OPTIONS describe are the same
# options, both ways.
add_test(NAME ManualPages.OptionsAgreeWithTheHelp/sszek
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/options_agree.sh" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sszek"
    "${CMAKE_SOURCE_DIR}/saver/sszek.6")
add_test(NAME ManualPages.OptionsAgreeWithTheHelp/zek
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/options_agree.sh" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/zek"
    "${CMAKE_SOURCE_DIR}/aphorism/zek/zek.6")
