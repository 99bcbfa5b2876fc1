sszek_test_folder(shell sszek_shell sszek_scenes PkgConfig::TEST_CAIRO)
if(TARGET test_shell)
  add_dependencies(test_shell zekdll2)
endif()
