# coursebook_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI])
# One QtTest program per class or window, run by CTest. GUI tests run on the display that the
# test command provides (xvfb-run); logic tests use the offscreen platform.
function(coursebook_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test cb_testsupport ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(_env "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu;QT_QUICK_BACKEND=software")
  if(NOT T_GUI)
    list(APPEND _env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 300)
endfunction()
