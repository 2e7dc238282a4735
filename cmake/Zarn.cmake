# zarn_test(<executable> SOURCES ... LIBS ... [WIDGETS])
# One GoogleTest executable per subsystem, sharing the test main of tests/common.
function(zarn_test name)
  cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_WIDGETS)
    target_link_libraries(${name} PRIVATE zarn_test_main_windows)
  else()
    target_link_libraries(${name} PRIVATE zarn_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  zarn_pch(${name} <gtest/gtest.h>)
  # Listing the tests starts the executable: give a sanitized build on a busy
  # machine time to start.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# zarn_pch(<target> [HEADER...])
# Asks for the HEADERs given to be precompiled for <target> too, beside the
# common ones that zarn_pch_where_it_pays gives every target.
function(zarn_pch target)
  set_property(TARGET ${target} APPEND PROPERTY ZARN_PCH_HEADERS ${ARGN})
endfunction()

# zarn_pch_where_it_pays(<dir>)
# Called once at the end of the top-level list. Every target under <dir> of
# four sources or more gets a precompiled header of the standard and Qt
# headers nearly every file reads (and, where it links the widgets, the common
# widget headers): parsing them is most of what a small file costs to compile.
# Making the precompiled header costs about what two files spend reading those
# headers, and each file that loads it still spends a fraction of one reading
# them, so a target of fewer than four sources loses by it.
#
# Targets that would make the same header with the same options share one,
# made by a small target of its own (zarn_pch_N), so that no target waits for
# another it may itself be needed by. The compiler refuses a header made with
# other optimisation or position-independence settings, so the options and
# whether the target is a program are part of what must match.
set(ZARN_PCH_CORE <algorithm> <cstdint> <functional> <map> <memory> <optional> <set> <string> <vector>
    <QString> <QStringList> <QList> <QHash> <QObject> <QVariant> <QDateTime> <QDir> <QFile> <QFileInfo>
    <QCoreApplication> <QTimer>)
set(ZARN_PCH_WIDGETS <QWidget> <QApplication> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QCheckBox>
    <QComboBox> <QBoxLayout> <QGridLayout> <QTableView> <QHeaderView> <QPlainTextEdit>)
function(zarn_pch_where_it_pays dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx)$")
    list(LENGTH sources count)
    if(count LESS 4)
      continue()
    endif()
    get_target_property(extra ${target} ZARN_PCH_HEADERS)
    if(NOT extra)
      set(extra)
    endif()
    # The widget headers only where the widgets' include folders come with
    # what the target links (directly, or through a windows target).
    get_target_property(links ${target} LINK_LIBRARIES)
    set(headers ${ZARN_PCH_CORE})
    set(libs Qt6::Core)
    if(links MATCHES "Qt6::Widgets|_windows")
      list(APPEND headers ${ZARN_PCH_WIDGETS})
      list(APPEND libs Qt6::Widgets)
    endif()
    list(APPEND headers ${extra})
    if(extra MATCHES "gtest")
      list(APPEND libs GTest::gtest GTest::gmock)
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options)
    endif()
    set(program NO)
    if(type STREQUAL "EXECUTABLE")
      set(program YES)
    endif()
    string(MD5 key "${program}|${options}|${headers}")
    get_property(owner GLOBAL PROPERTY ZARN_PCH_OWNER_${key})
    if(NOT owner)
      get_property(n GLOBAL PROPERTY ZARN_PCH_COUNT)
      if("${n}" STREQUAL "")
        set(n 0)
      endif()
      math(EXPR n "${n} + 1")
      set_property(GLOBAL PROPERTY ZARN_PCH_COUNT ${n})
      set(owner zarn_pch_${n})
      set(stub "${CMAKE_BINARY_DIR}/zarn_pch/${owner}.cpp")
      if(program)
        file(CONFIGURE OUTPUT "${stub}" CONTENT "int main() { return 0; }\n")
        add_executable(${owner} EXCLUDE_FROM_ALL "${stub}")
      else()
        file(CONFIGURE OUTPUT "${stub}" CONTENT "int ${owner}_stub() { return 0; }\n")
        add_library(${owner} STATIC EXCLUDE_FROM_ALL "${stub}")
      endif()
      set_target_properties(${owner} PROPERTIES COMPILE_OPTIONS "${options}" AUTOMOC OFF)
      target_link_libraries(${owner} PRIVATE ${libs})
      target_precompile_headers(${owner} PRIVATE ${headers})
      set_property(GLOBAL PROPERTY ZARN_PCH_OWNER_${key} ${owner})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zarn_pch_where_it_pays("${subdir}")
  endforeach()
endfunction()

# zarn_automoc_where_needed(<dir>)
# CMAKE_AUTOMOC gives every target a moc step and a compiled mocs_compilation.cpp;
# most of our targets have no Q_OBJECT, Q_GADGET or Q_NAMESPACE and pay for
# nothing. Called once at the end of the top-level list, it turns AUTOMOC off
# for each target under <dir> none of whose sources (nor the headers named
# like them, which AUTOMOC also reads) declares one.
function(zarn_automoc_where_needed dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        set(needed ON) # a generator expression: cannot be read now
        break()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE path)
      cmake_path(REMOVE_EXTENSION path LAST_ONLY OUTPUT_VARIABLE stem)
      foreach(file IN ITEMS "${path}" "${stem}.h" "${stem}_p.h" "${stem}.hpp")
        if(NOT EXISTS "${file}")
          if(file STREQUAL path)
            set(needed ON) # made by the build: leave it to AUTOMOC
          endif()
          continue()
        endif()
        file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(hits)
          set(needed ON)
          break()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zarn_automoc_where_needed("${subdir}")
  endforeach()
endfunction()
