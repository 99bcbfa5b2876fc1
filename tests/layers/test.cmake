# The runtime, the shell and the scenes keep each system's and each drawing
# library's code in the folders named for them.
add_test(NAME Layers.EachSystemKeepsToItsOwnRooms
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/rooms_check.sh" "${CMAKE_SOURCE_DIR}/saver")
