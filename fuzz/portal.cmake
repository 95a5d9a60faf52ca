# The desktop portal's Start answer: any shape of D-Bus values read without a crash, a monitor
# taken only from the documented types and mapped to pixels without overflow. The decoder and
# the monitor's arithmetic are compiled into the target, for libFuzzer's coverage.
set(wayland_src ${PELMORAND_SRC}/desktop/wayland)
pelmorand_add_fuzzer(NAME fuzz_portal_start_reply
  SOURCES portal_start_reply.cpp ${wayland_src}/start_reply.cpp
          ${PELMORAND_SRC}/desktop/linux/dbus_value.cpp ${wayland_src}/shared_monitor.cpp
)
target_include_directories(fuzz_portal_start_reply PRIVATE ${PELMORAND_SRC})
