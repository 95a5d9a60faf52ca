# surf.ini: any bytes read without a crash or a hang, and whatever is read is written so that it
# reads back the same. The reader and the format are compiled into the target itself, so that
# libFuzzer's coverage instrumentation sees their branches; the table of the program's lines
# comes from the window model's library.
pelmorand_add_fuzzer(NAME fuzz_settings_parse
  SOURCES settings_parse.cpp ${PELMORAND_SRC}/settings/surf_ini.cpp ${PELMORAND_SRC}/links/read_item.cpp
  LIBS pelmorand_ui_model
)
target_include_directories(fuzz_settings_parse PRIVATE ${PELMORAND_SRC})

# pelmorand.ini: any bytes read without a crash or a hang, what is read written so that it reads
# back the same, and every line the program does not know kept through a save.
pelmorand_add_fuzzer(NAME fuzz_preferences_parse
  SOURCES preferences_parse.cpp ${PELMORAND_SRC}/settings/preferences_file.cpp
  LIBS pelmorand_settings
)
target_include_directories(fuzz_preferences_parse PRIVATE ${PELMORAND_SRC})
