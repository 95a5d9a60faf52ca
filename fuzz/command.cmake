# The command channel's lines: a later start's request as the running copy reads it (the same
# bytes over the Linux socket and the Windows pipe) and the answer it writes back. The protocol
# and the requests' words are compiled into the target, for libFuzzer's coverage (the command
# line's library is built only with a front end).
pelmorand_add_fuzzer(NAME fuzz_request_line
  SOURCES request_line.cpp ${PELMORAND_SRC}/app/command/request_protocol.cpp
          ${PELMORAND_SRC}/app/command/command_line.cpp
  LIBS pelmorand_version
)
target_include_directories(fuzz_request_line PRIVATE ${PELMORAND_SRC})
