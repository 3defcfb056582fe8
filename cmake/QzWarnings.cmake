# Common compile settings for every target of ours.
add_library(qz_options INTERFACE)
target_compile_options(qz_options INTERFACE -Wall -Wextra)
if(QZ_WERROR)
  target_compile_options(qz_options INTERFACE -Werror)
endif()
if(QZ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QZ_FUZZ needs clang (e.g. CC=clang-14 CXX=clang++-14)")
  endif()
  # Coverage feedback from every library, not only from the fuzz targets; the targets add the
  # libFuzzer main (-fsanitize=fuzzer).
  target_compile_options(qz_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  target_link_options(qz_options INTERFACE -fsanitize=address,undefined)
elseif(QZ_TSAN)
  target_compile_options(qz_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -g)
  target_link_options(qz_options INTERFACE -fsanitize=thread)
elseif(QZ_SANITIZE)
  target_compile_options(qz_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer -g)
  target_link_options(qz_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(qz_options INTERFACE ${CMAKE_BINARY_DIR}/generated)

# qz_layer(<target> <folder> [LIBS ...]): a static library of every .cpp in a folder.
function(qz_layer target folder)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${folder})
  target_link_libraries(${target} PUBLIC qz_options ${L_LIBS})
endfunction()
