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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endfunction()

# Qt headers precompiled once per target where a target is large enough to pay for it.
function(zarn_pch target)
  target_precompile_headers(${target} PRIVATE <QString> <QStringList> <QList> <QHash> <QObject> <QVariant>)
endfunction()
