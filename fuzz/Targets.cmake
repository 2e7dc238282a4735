# The fuzz targets, one list for both builds that make them: the instrumented
# one (fuzz/CMakeLists.txt, scripts/fuzz.sh) and the test run's replay of the
# corpora (fuzz/replay/). A target compiles its entry point fuzz/NAME.cpp with
# the program's sources named here (paths from the top of the tree) and links
# the libraries and pkg-config modules named here; a source one build would
# lack, the other lacks too, so the test run's link fails on it.
#
#   zarn_fuzz_target(NAME [SOURCES file...] [LIBRARIES target...]
#                    [PACKAGES module...] [INCLUDES folder...])
#   zarn_add_fuzz_targets(PREFIX [extra source...])  adds PREFIX<NAME> for each
#
# Every fuzz/*.cpp is a target: one without a line here stops the configure.
get_filename_component(ZARN_FUZZ_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(ZARN_FUZZ_NAMES "")

macro(zarn_fuzz_target name)
  cmake_parse_arguments(_zft "" "" "SOURCES;LIBRARIES;PACKAGES;INCLUDES" ${ARGN})
  list(APPEND ZARN_FUZZ_NAMES ${name})
  set(ZARN_FUZZ_SOURCES_${name} ${_zft_SOURCES})
  set(ZARN_FUZZ_LIBRARIES_${name} ${_zft_LIBRARIES})
  set(ZARN_FUZZ_PACKAGES_${name} ${_zft_PACKAGES})
  set(ZARN_FUZZ_INCLUDES_${name} ${_zft_INCLUDES})
endmacro()

zarn_fuzz_target(picture)
zarn_fuzz_target(decimal)
zarn_fuzz_target(inifile)
zarn_fuzz_target(formula)
# The filter builder, the scanner and the simplifier are compiled from their own
# files: their libraries carry windows and the generator, which need none of this.
zarn_fuzz_target(filter SOURCES framework/list/FilterBuilder.cpp
                 LIBRARIES zarn_dictionary zarn_framework_utility)
zarn_fuzz_target(template SOURCES documents/engine/TemplateLanguage.cpp)
zarn_fuzz_target(html SOURCES documents/engine/SimplifyHtml.cpp LIBRARIES zarn_framework_utility)
zarn_fuzz_target(exportfile SOURCES exchange/import/ExportFiles.cpp)
# The store control's readers, compiled from their own files: the control's
# library carries the office's UNO runtime, which they do not need.
zarn_fuzz_target(ical SOURCES office-control/outlook/Item.cpp office-control/outlook/VCard.cpp
                 office-control/outlook/Recurrence.cpp office-control/outlook/LineBreaks.cpp
                 PACKAGES libical INCLUDES office-control/include)
zarn_fuzz_target(vcard SOURCES office-control/outlook/Item.cpp office-control/outlook/VCard.cpp
                 office-control/outlook/Recurrence.cpp office-control/outlook/LineBreaks.cpp
                 PACKAGES libical INCLUDES office-control/include)
zarn_fuzz_target(mime SOURCES office-control/outlook/Email.cpp office-control/HostFiles.cpp
                 PACKAGES gmime-3.0 INCLUDES office-control/include)

file(GLOB _zft_entries RELATIVE ${ZARN_FUZZ_ROOT}/fuzz ${ZARN_FUZZ_ROOT}/fuzz/*.cpp)
foreach(_zft_entry ${_zft_entries})
  string(REGEX REPLACE "\\.cpp$" "" _zft_name ${_zft_entry})
  if(NOT _zft_name IN_LIST ZARN_FUZZ_NAMES)
    message(FATAL_ERROR "fuzz/${_zft_entry} has no zarn_fuzz_target line in fuzz/Targets.cmake")
  endif()
endforeach()

function(zarn_add_fuzz_targets prefix)
  foreach(name ${ZARN_FUZZ_NAMES})
    set(sources ${ZARN_FUZZ_ROOT}/fuzz/${name}.cpp ${ARGN})
    foreach(s ${ZARN_FUZZ_SOURCES_${name}})
      list(APPEND sources ${ZARN_FUZZ_ROOT}/${s})
    endforeach()
    add_executable(${prefix}${name} ${sources})
    target_link_libraries(${prefix}${name} PRIVATE zarn_platform Qt6::Core ${ZARN_FUZZ_LIBRARIES_${name}})
    foreach(module ${ZARN_FUZZ_PACKAGES_${name}})
      string(MAKE_C_IDENTIFIER "ZARN_FUZZ_${module}" var)
      if(NOT TARGET PkgConfig::${var})
        pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${module})
      endif()
      target_link_libraries(${prefix}${name} PRIVATE PkgConfig::${var})
    endforeach()
    foreach(dir ${ZARN_FUZZ_INCLUDES_${name}})
      target_include_directories(${prefix}${name} PRIVATE ${ZARN_FUZZ_ROOT}/${dir})
    endforeach()
  endforeach()
endfunction()
