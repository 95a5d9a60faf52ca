# The link list loader: Google Benchmark cases on in-memory lists, and a small program that
# loads one file the way the program does, for link_loader_vs_grep.sh.
add_executable(link_loader_bench link_loader_bench.cpp)
target_link_libraries(link_loader_bench PRIVATE pelmorand_links benchmark::benchmark pelmorand_platform)

add_executable(link_loader_time link_loader_time.cpp)
target_link_libraries(link_loader_time PRIVATE pelmorand_links pelmorand_platform)
