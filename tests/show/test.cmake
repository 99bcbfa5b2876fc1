# The last three scenes (figures, clock, pledges) driven headless, the whole
# show over a virtual day, and recordings made by the built sszek.
sszek_test_folder(show sszek_scenes PkgConfig::TEST_CAIRO)
if(TARGET test_show)
  add_dependencies(test_show zekdll2 sszek)
  # The day-long show under ASan and UBSan as well: the sanitizer build runs
  # only labelled tests.
  # One test per screen size, so that ctest runs the two side by side.
  add_test(NAME show.soak_under_asan COMMAND test_show --gtest_filter=*Soak.*At640x480)
  add_test(NAME show.soak_1920x1080_under_asan COMMAND test_show --gtest_filter=*Soak.*At1920x1080)
  set_tests_properties(show.soak_under_asan show.soak_1920x1080_under_asan PROPERTIES LABELS asan TIMEOUT 1200
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
endif()
