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
  # UndefinedBehaviorSanitizer without its null and alignment checks: AddressSanitizer already reports
  # every null dereference, our byte strings are read byte by byte, and those two checks on every pointer
  # access were a third of the test build's compile time.
  target_compile_options(qz_options INTERFACE -fsanitize=address,undefined -fno-sanitize=alignment,null
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  target_link_options(qz_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(qz_options INTERFACE ${CMAKE_BINARY_DIR}/generated)

# qz_layer(<target> <folder> [WINGS <sub-folder>...] [FILES <source>...] [EXCLUDE <source>...] [LIBS ...]):
# a static library of every .cpp in a folder and in its wings (sub-folders), each of them an include
# folder, so that includes stay bare ("Remux.h"). FILES names the sources (relative to the folder) in
# place of the whole folder; EXCLUDE leaves sources of the folder to another library.
function(qz_layer target folder)
  cmake_parse_arguments(L "" "" "LIBS;WINGS;FILES;EXCLUDE" ${ARGN})
  set(srcs)
  set(dirs)
  if(L_FILES)
    foreach(f ${L_FILES})
      list(APPEND srcs ${folder}/${f})
      get_filename_component(d ${folder}/${f} DIRECTORY)
      list(APPEND dirs ${d})
    endforeach()
  else()
    foreach(d ${folder} ${L_WINGS})
      if(NOT d STREQUAL folder)
        set(d ${folder}/${d})
      endif()
      if(IS_DIRECTORY ${d})
        file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp)
        list(APPEND srcs ${s})
        list(APPEND dirs ${d})
      endif()
    endforeach()
    foreach(f ${L_EXCLUDE})
      list(REMOVE_ITEM srcs ${folder}/${f})
    endforeach()
  endif()
  list(REMOVE_DUPLICATES dirs)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${dirs})
  target_link_libraries(${target} PUBLIC qz_options ${L_LIBS})
endfunction()

# Precompiled headers: Qt and the standard library for the window libraries, the same with the test
# frameworks for the test programs (tests/CMakeLists.txt). Each set is made once and reused by the others
# (REUSE_FROM); a set is only valid for targets compiled with the same definitions. The fuzzing build
# goes without them.
set(QZ_PCH_QT
    <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <string> <vector>
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QGridLayout> <QGroupBox> <QHBoxLayout> <QHeaderView>
    <QLabel> <QLineEdit> <QMenu> <QPainter> <QPointer> <QPushButton> <QString> <QStringList> <QTabWidget>
    <QTimer> <QTreeView> <QVBoxLayout> <QWidget>)
set(QZ_PCH_TESTS ${QZ_PCH_QT}
    <chrono> <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <set> <thread>
    <gtest/gtest.h> <QTest>)

# qz_qt_pch(<target>): the window libraries' set for a static library that links Qt Widgets.
function(qz_qt_pch target)
  if(QZ_FUZZ)
    return()
  endif()
  if(NOT TARGET qz_pch_qt)
    add_library(qz_pch_qt STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(qz_pch_qt PRIVATE qz_options Qt6::Widgets)
    target_precompile_headers(qz_pch_qt PRIVATE ${QZ_PCH_QT})
  endif()
  target_precompile_headers(${target} REUSE_FROM qz_pch_qt)
endfunction()
