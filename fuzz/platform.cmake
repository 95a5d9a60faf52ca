# The autostart entry as the program reads it back from the user's autostart folder, where any
# file may stand. The reader is compiled into the target, for libFuzzer's coverage; the file
# reading under it comes from the platform library.
pelmorand_add_fuzzer(NAME fuzz_autostart_entry
  SOURCES autostart_entry.cpp ${PELMORAND_SRC}/platform/xdg_autostart.cpp
  LIBS pelmorand_platform
)
target_include_directories(fuzz_autostart_entry PRIVATE ${PELMORAND_SRC})
