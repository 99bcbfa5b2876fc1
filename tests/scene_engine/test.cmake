# The scene engine, driven headless with the virtual clock; the end-to-end
# recordings run the built sszek, which loads the built zekdll2.so.
sszek_test_folder(scene_engine sszek_scenes)
if(TARGET test_scene_engine)
  add_dependencies(test_scene_engine zekdll2 sszek)
endif()
