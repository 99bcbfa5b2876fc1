# The aphorism library: the generator core directly, and the built zekdll2.so
# and zek as their users load and run them.
sszek_test_folder(aphorism zek_core zek_headers ${CMAKE_DL_LIBS})
# A library that writes the text which grows most in UTF-8, for zek to print.
add_library(zek_halfwidth_kana MODULE ${CMAKE_CURRENT_LIST_DIR}/stand_ins/halfwidth_kana.cpp)
target_link_libraries(zek_halfwidth_kana PRIVATE zek_headers)
set_target_properties(zek_halfwidth_kana PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/stand_ins")
add_dependencies(test_aphorism zekdll2 zek zek_halfwidth_kana)
target_compile_definitions(test_aphorism PRIVATE
  ZEK_HALFWIDTH_KANA_LIBRARY="$<TARGET_FILE:zek_halfwidth_kana>"
  ZEK_WORDS_FILE="${CMAKE_CURRENT_LIST_DIR}/words.txt"
  ZEK_EXPECTED_VERSION="${PROJECT_VERSION}")

