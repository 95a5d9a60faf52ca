# The link subsystem's parsers: any bytes without a crash, a hang or an out-of-bounds access.
# The parsers are compiled into each target so that libFuzzer's coverage instrumentation sees
# their branches.
pelmorand_add_fuzzer(NAME fuzz_links_read_item
  SOURCES links_read_item.cpp ${PELMORAND_SRC}/links/read_item.cpp
)
target_include_directories(fuzz_links_read_item PRIVATE ${PELMORAND_SRC})

pelmorand_add_fuzzer(NAME fuzz_links_parse
  SOURCES links_parse.cpp ${PELMORAND_SRC}/links/read_item.cpp
          ${PELMORAND_SRC}/links/link_list.cpp ${PELMORAND_SRC}/links/web_address.cpp
          ${PELMORAND_SRC}/platform/text_encoding.cpp
  LIBS PkgConfig::IDN2
)
target_include_directories(fuzz_links_parse PRIVATE ${PELMORAND_SRC})

# The streaming reader across buffer boundaries, compared with the whole-file reader.
pelmorand_add_fuzzer(NAME fuzz_links_stream
  SOURCES links_stream.cpp ${PELMORAND_SRC}/links/read_item.cpp ${PELMORAND_SRC}/links/link_list.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/reference_link_list.cpp
)
target_include_directories(fuzz_links_stream PRIVATE ${PELMORAND_SRC} ${PROJECT_SOURCE_DIR})
