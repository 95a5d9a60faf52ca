# pelmorand_place_program(<target>)
# Puts the program at the build's root and copies the files it reads from its own folder
# (defaultlinks.txt, ger.tut) beside it, again whenever they change.
function(pelmorand_place_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  set(copied)
  foreach(file IN ITEMS defaultlinks.txt ger.tut)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/resources/${file}
              ${CMAKE_BINARY_DIR}/${file}
      DEPENDS ${PROJECT_SOURCE_DIR}/resources/${file}
      COMMENT "Copying ${file} beside the program"
      VERBATIM)
    list(APPEND copied ${CMAKE_BINARY_DIR}/${file})
  endforeach()
  add_custom_target(${target}_resources ALL DEPENDS ${copied})
  add_dependencies(${target} ${target}_resources)
endfunction()
