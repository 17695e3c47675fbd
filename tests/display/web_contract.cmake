# The browser platform's contract test, built in the browser build
# (scripts/web.sh) beside the page and run under Node by the native build's
# web tests (tests/web). GoogleTest from Debian's source.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_executable(contract_web_test ${CMAKE_CURRENT_LIST_DIR}/contract_test.cpp)
target_link_libraries(contract_web_test PRIVATE ptc_web gtest_main)
set_target_properties(contract_web_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
target_link_options(contract_web_test PRIVATE -sENVIRONMENT=node -sASYNCIFY -sEXIT_RUNTIME=1
  --pre-js ${CMAKE_CURRENT_LIST_DIR}/page_stand_in.js)
set_property(TARGET contract_web_test APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/page_stand_in.js)
