# The last three scenes (figures, clock, pledges) driven headless, the whole
# show over a virtual day, and recordings made by the built sszek.
sszek_test_folder(show sszek_scenes PkgConfig::TEST_CAIRO)
if(TARGET test_show)
  add_dependencies(test_show zekdll2 sszek)
endif()
