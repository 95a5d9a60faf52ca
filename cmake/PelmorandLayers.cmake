# pelmorand_layer(<target> <layer>)
# Gives <target> the include root of its own layer only: a folder that holds nothing but a link
# named <layer> to src/<layer>, so that "<layer>/file.h" resolves. A library that includes another
# layer's header must link that layer, which brings its root along; anything else fails to build.
function(pelmorand_layer target layer)
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${layer})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC COPY_ON_ERROR)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
