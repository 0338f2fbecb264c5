# wendax_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [GUI | WIDGETS])
# One GoogleTest executable with the shared main (tests/gmain.cpp), registered
# test by test with CTest. Tests find the repository, the shared real-world
# telemetry files and the program folder (with its helpers) through
# tests/test_support.h.
include(GoogleTest)
set(WENDAX_REALDATA_DIR "${CMAKE_SOURCE_DIR}/../shared/realdata" CACHE PATH "Folder of real-world telemetry files")

function(wendax_add_test)
  cmake_parse_arguments(T "GUI;WIDGETS" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/gmain.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(T_WIDGETS)
    target_compile_definitions(${T_NAME} PRIVATE WENDAX_TEST_WIDGETS)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Widgets)
  elseif(T_GUI)
    target_compile_definitions(${T_NAME} PRIVATE WENDAX_TEST_GUI)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Gui)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  wendax_set_warnings(${T_NAME})
  # Where the tests find their data; the environment variables of the same
  # names override these (tests/test_support.h).
  target_compile_definitions(${T_NAME} PRIVATE
    WENDAX_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}" WENDAX_TEST_REALDATA="${WENDAX_REALDATA_DIR}"
    WENDAX_TEST_BIN_DIR="${WENDAX_BIN_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}")
endfunction()
